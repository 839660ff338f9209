// The calling protocol of the four exports: lengths in bytes, exactly length + 1
// bytes written on a fill call, exact and case-sensitive keys, null texts read as
// empty texts, one catalogue per export, and exactly four exported names.
#include "tabdef_library.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tabdef_test::library;

// One call of an export with fixed arguments; only the buffer reference varies.
using Call = std::function<int32_t(char**)>;

// One row of the protocol table. It holds a label for the trace, a bound call of one export, and
// the length that every form of that call must return.
struct ProtocolCase {
    const char* name;
    Call call;
    int32_t length; // expected answer length in bytes; 0 for "no such key"
};

// The key pointer is captured as given, so a null key reaches the export unchanged. The literals
// passed in have static storage, so they outlive the returned call.
Call aStr(const char* key)
{
    return [key](char** b) { return library().aStr(key, b); };
}

// Parameters the caller leaves out become empty texts, never null, so the null cases pass nullptr
// for each one explicitly.
Call sqlDB(const char* key, const char* a1 = "", const char* a2 = "", const char* a3 = "",
           const char* a4 = "", const char* a5 = "")
{
    return [=](char** b) { return library().sqlDB(key, a1, a2, a3, a4, a5, b); };
}

Call menuStruc(const char* key, const char* unused)
{
    return [=](char** b) { return library().menuStruc(key, unused, b); };
}

Call zuwSp(const char* key)
{
    return [key](char** b) { return library().zuwSp(key, b); };
}

// Each key belongs to one export only. BETR answers 29 from sqlDB but 0 from aStr, and WJAHR
// answers 153 from aStr but 0 from the other three. A case change, a blank on either side, the
// empty key and a null key all answer 0, so keys match byte for byte.
std::vector<ProtocolCase> protocolCases()
{
    return {
        {"list WJAHR", aStr("WJAHR"), 153},
        {"list DGGRID", aStr("DGGRID"), 404},
        {"list WZIFF", aStr("WZIFF"), 13},
        {"list DNOT", aStr("DNOT"), 28},
        {"list lower case", aStr("wjahr"), 0},
        {"list mixed case", aStr("WJahr"), 0},
        {"list trailing blank", aStr("WJAHR "), 0},
        {"list leading blank", aStr(" WJAHR"), 0},
        {"list empty key", aStr(""), 0},
        {"list null key", aStr(nullptr), 0},
        {"list unknown key", aStr("NOSUCHKEY"), 0},
        {"list asked for an SQL key", aStr("BETR"), 0},
        {"list asked for an assignment key", aStr("ZUW_BETR"), 0},
        {"list asked for the menu key", aStr("GENAUSW"), 0},
        {"sql BETR with unused parameters", sqlDB("BETR", "7", "8", "9", "x", "y"), 29},
        {"sql lower case", sqlDB("betr"), 0},
        {"sql null key and parameters",
         sqlDB(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0},
        {"sql asked for a list key", sqlDB("WJAHR"), 0},
        {"assignment ZUW_ANW", zuwSp("ZUW_ANW"), 30},
        {"assignment lower case", zuwSp("zuw_betr"), 0},
        {"assignment null key", zuwSp(nullptr), 0},
        {"assignment asked for a list key", zuwSp("WJAHR"), 0},
        {"menu GENAUSW", menuStruc("GENAUSW", "x"), 41},
        {"menu GENAUSW, null second text", menuStruc("GENAUSW", nullptr), 41},
        {"menu lower case", menuStruc("genausw", nullptr), 0},
        {"menu null key", menuStruc(nullptr, "GENAUSW"), 0},
        {"menu asked for a list key", menuStruc("WJAHR", ""), 0},
    };
}

} // namespace

// Each case runs three ways: with a null reference, with a reference to a null pointer, and as a
// fill into a real buffer. All three must return the same length.
TEST(TabdefProtocol, LengthThenFillForEveryExport)
{
    REQUIRE_TABDEF();
    for (const ProtocolCase& c : protocolCases()) {
        SCOPED_TRACE(c.name);

        // A length query writes nothing, whether the reference or the pointer is null.
        EXPECT_EQ(c.call(nullptr), c.length);
        char* none = nullptr;
        EXPECT_EQ(c.call(&none), c.length);
        // The export must leave a null pointer null; it may neither allocate nor point it at
        // memory of its own.
        EXPECT_EQ(none, nullptr);

        // A fill call writes exactly length + 1 bytes: the answer and a NUL.
        const std::size_t n = static_cast<std::size_t>(c.length);
        // The eight '#' bytes past the answer act as guards. For WJAHR the buffer is 161 bytes:
        // bytes 0 to 152 hold the answer, byte 153 the NUL, and bytes 154 to 160 must stay '#'.
        std::vector<char> buffer(n + 8, '#');
        char* data = buffer.data();
        EXPECT_EQ(c.call(&data), c.length);
        EXPECT_EQ(data, buffer.data());
        EXPECT_EQ(buffer[n], '\0');
        for (std::size_t i = n + 1; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], '#') << "byte " << i << " written past length + 1";
        }
        // Only for a non-empty answer, the C-string length must stop exactly at n. For length 0
        // the NUL check on buffer[0] already covers it.
        if (c.length > 0) {
            EXPECT_EQ(std::string(buffer.data()).size(), n) << "no NUL inside the answer";
        }
    }
}

// Repeated fill calls must equal the first one, so no answer may depend on state left behind by an
// earlier call.
TEST(TabdefProtocol, FillCallGivesTheSameAnswerEveryTime)
{
    REQUIRE_TABDEF();
    const std::string first = tabdef_test::list("KARTGRID");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabdef_test::list("KARTGRID"), first);
    EXPECT_EQ(tabdef_test::sql("SCHLAG", "1", "2024", "000"),
              tabdef_test::sql("SCHLAG", "1", "2024", "000"));
}

// Whatever the second text holds, even another key, the GENAUSW answer stays the same two quoted
// items joined by a semicolon.
TEST(TabdefProtocol, MenuIgnoresItsSecondText)
{
    REQUIRE_TABDEF();
    const std::string expected = "|GV01 Kompl. VWK|;|GV02 Kontrollausdruck|";
    EXPECT_EQ(tabdef_test::menu("GENAUSW"), expected);
    EXPECT_EQ(tabdef_test::menu("GENAUSW", ""), expected);
    EXPECT_EQ(tabdef_test::menu("GENAUSW", "x"), expected);
    EXPECT_EQ(tabdef_test::menu("GENAUSW", "GENAUSW"), expected);
    EXPECT_EQ(tabdef_test::menu("GENAUSW", "WJAHR"), expected);
}

TEST(TabdefProtocol, NullParametersAreEmptyTexts)
{
    REQUIRE_TABDEF();
    // All 27 SQL keys. Each must answer a non-empty text when all its parameters are empty.
    const char* keys[] = {"BETR",   "SCHLAG", "KULT",    "BUNT",      "ANW",      "DUNG",
                          "TECH",   "PSM",    "MASSN",   "RSCHLAG",   "USCHLAG",  "BBEA",
                          "NMIN",   "DGANW",  "PSMANW",  "BEREG",     "AUM",      "ERN",
                          "NMINGES", "DGGES", "PSMSUMGES", "PSMSUMHA", "ERNGES",  "ANBGES",
                          "DELDAT", "ANDI",   "SUMANDI"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const std::string withEmpty = tabdef_test::sql(key, "", "", "", "", "");
        // A raw call hands nullptr for all five parameters straight to sqlDB.
        const std::string withNull = tabdef_test::fetch([&](char** b) {
            return library().sqlDB(key, nullptr, nullptr, nullptr, nullptr, nullptr, b);
        });
        EXPECT_FALSE(withEmpty.empty());
        EXPECT_EQ(withNull, withEmpty);
        // A4 and A5 are never read.
        EXPECT_EQ(tabdef_test::sql(key, "", "", "", "anything", "else"), withEmpty);
    }
    // Nulls mixed with real values also read as empty texts. SCHLAG with a null third text equals
    // SCHLAG with an empty one.
    EXPECT_EQ(tabdef_test::sql("SCHLAG", "3", "2024", nullptr),
              tabdef_test::sql("SCHLAG", "3", "2024", ""));
    EXPECT_EQ(tabdef_test::sql("KULT", nullptr, "411", nullptr),
              tabdef_test::sql("KULT", "", "411", ""));
}

TEST(TabdefProtocol, LoadingAndUnloadingAroundEveryRequest)
{
    // The program loads the library for each single request; answers do not depend
    // on earlier loads.
    for (int i = 0; i < 20; ++i) {
        // RTLD_NOW resolves every symbol at load, and RTLD_LOCAL keeps them out of the global
        // scope. Each round therefore looks DGetAStr up in the copy just loaded.
        void* handle = dlopen(tabdef_test::libraryPath(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto aStr = reinterpret_cast<DGetAStrFunc>(dlsym(handle, "DGetAStr"));
        ASSERT_NE(aStr, nullptr);
        // A null reference makes this a length query; 153 is the WJAHR length from the protocol
        // table.
        EXPECT_EQ(aStr("WJAHR", nullptr), 153);
        EXPECT_EQ(dlclose(handle), 0);
    }
}

// nm lists the dynamic symbols the library defines. Type T marks a global symbol in the text
// section, so local or data symbols are not counted, and the set must hold exactly the four
// exports.
TEST(TabdefExports, ExactlyTheFourFunctions)
{
    if (std::system("command -v nm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "nm is not available";
    const std::string command =
        std::string("nm -D --defined-only '") + tabdef_test::libraryPath() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        output += chunk;
    // pclose returns nm's exit status; a non-zero status means the listing may be incomplete.
    ASSERT_EQ(pclose(pipe), 0) << "nm failed on " << tabdef_test::libraryPath();

    std::set<std::string> textSymbols;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string address, type, name;
        // Each nm line reads address, type, name. Lines that do not split into three words are
        // skipped.
        if (words >> address >> type >> name && type == "T")
            textSymbols.insert(name);
    }
    const std::set<std::string> expected = {"DGetAStr", "DGetMenuStruc", "DGetSqlDB", "DGetZuwSp"};
    EXPECT_EQ(textSymbols, expected) << output;
}
