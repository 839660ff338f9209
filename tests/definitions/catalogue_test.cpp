// Every answer of the definitions library against its catalogue, byte for byte:
// a width, a caption or a field changed in the library for one window's sake
// fails here, naming the key. The catalogue is catalogue_answers.txt beside
// this file; the library is also searched for keys the catalogue lacks.
#include "tabdef_library.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

using Answers = std::map<std::pair<std::string, std::string>, std::string>; // (export, key) -> text

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            ADD_FAILURE() << "unknown escape in " << text;
        }
    }
    return out;
}

Answers catalogue()
{
    Answers answers;
    std::ifstream file(DIDUD_TEST_SOURCE_DIR "/tests/definitions/catalogue_answers.txt",
                       std::ios::binary);
    EXPECT_TRUE(file.good()) << "catalogue_answers.txt not found";
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t blank = line.find(' ');
        const std::size_t tab = line.find('\t');
        if (blank == std::string::npos || tab == std::string::npos || tab < blank) {
            ADD_FAILURE() << "malformed line: " << line;
            continue;
        }
        const auto entry = std::make_pair(line.substr(0, blank), line.substr(blank + 1, tab - blank - 1));
        EXPECT_TRUE(answers.emplace(entry, unescape(line.substr(tab + 1))).second)
            << entry.first << " " << entry.second << " twice";
    }
    return answers;
}

// The answer of one export to a key, every parameter empty.
std::string ask(const std::string& exportName, const std::string& key)
{
    if (exportName == "sql")
        return tabdef_test::sql(key.c_str());
    if (exportName == "list")
        return tabdef_test::list(key.c_str());
    if (exportName == "assignment")
        return tabdef_test::assignments(key.c_str());
    if (exportName == "menu")
        return tabdef_test::menu(key.c_str());
    ADD_FAILURE() << "unknown export " << exportName;
    return {};
}

} // namespace

TEST(TabdefCatalogue, EveryKeyAnswersItsCatalogueTextByteForByte)
{
    REQUIRE_TABDEF();
    const Answers answers = catalogue();
    std::map<std::string, std::size_t> perExport;
    for (const auto& [entry, text] : answers) {
        EXPECT_EQ(ask(entry.first, entry.second), text) << entry.first << " " << entry.second;
        ++perExport[entry.first];
    }
    EXPECT_EQ(perExport, (std::map<std::string, std::size_t>{
                             {"sql", 27}, {"list", 53}, {"assignment", 25}, {"menu", 1}}));
}

// A key is a run of upper-case letters, digits and "_" among the library's
// constant bytes. Every such run and every tail of it (the linker may keep
// "DGGRID" as the end of "KDGGRID") is asked of every export; whatever answers
// must be in the catalogue.
TEST(TabdefCatalogue, TheLibraryAnswersNoKeyTheCatalogueLacks)
{
    REQUIRE_TABDEF();
    const Answers answers = catalogue();
    std::ifstream file(tabdef_test::libraryPath(), std::ios::binary);
    ASSERT_TRUE(file.good());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string image = bytes.str();

    std::set<std::string> candidates;
    const auto isKeyByte = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
    for (std::size_t i = 0; i < image.size();) {
        std::size_t end = i;
        while (end < image.size() && isKeyByte(image[end]))
            ++end;
        for (std::size_t start = i; start + 2 <= end; ++start)
            candidates.insert(image.substr(start, end - start));
        i = end + 1;
    }

    std::set<std::pair<std::string, std::string>> found;
    for (const std::string& key : candidates) {
        for (const char* exportName : {"sql", "list", "assignment", "menu"}) {
            if (!ask(exportName, key).empty())
                found.emplace(exportName, key);
        }
    }
    std::set<std::pair<std::string, std::string>> expected;
    for (const auto& [entry, text] : answers)
        expected.insert(entry);
    std::string extra;
    for (const auto& entry : found) {
        if (expected.count(entry) == 0)
            extra += entry.first + " " + entry.second + "\n";
    }
    EXPECT_EQ(extra, "");
    EXPECT_EQ(found.size(), expected.size()) << "keys of the catalogue not found in the library's bytes";
}
