// The definition lists and the control-to-field assignment lists: per key the
// number of rows and of fields per row, the byte figures callers depend on, and a
// set of texts and rows checked in full.
#include "tabdef_library.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shape decides how RowsAndFieldsPerKey checks a list. Rows are counted and split into fields, and
// the number of '|' must equal the total field count. Names must contain no '|' at all. Items are
// parsed with items(). Text is only required to contain no ';'.
enum class Shape {
    Rows,  // rows ending in ';', each with `fields` fields ending in '|'
    Names, // rows ending in ';' without fields (control-name lists)
    Items, // item list |a|;|b| (the last item without ';')
    Text,  // a single text, not split
};

// One expected list. `fields` applies to every row of a Rows list except the rows named in
// otherRows, which override it by row index. For example, KULGRID has 10 rows of 6 fields, but
// rows 2 and 3 have 7. Text cases leave `rows` at 0.
struct ListCase {
    const char* key;
    Shape shape;
    std::size_t rows;   // rows, names or items
    std::size_t fields; // fields per row (Shape::Rows)
    std::vector<std::pair<std::size_t, std::size_t>> otherRows = {}; // row index -> fields
};

// Built once on first call and reused. The test both walks the table and checks its size, and the
// 53 entries match the list count that the catalogue test expects.
const std::vector<ListCase>& listCases()
{
    // Order does not matter. A Rows case adds to the button total when its key starts with "BTN",
    // and to the grid total when its key ends in "GRID".
    static const std::vector<ListCase> cases = {
        {"FLDANB", Shape::Names, 3, 0},
        {"WZIFF", Shape::Text, 0, 0},
        {"DNOT", Shape::Text, 0, 0},
        {"FLDKART", Shape::Names, 12, 0},
        {"VXSCHLAG", Shape::Rows, 41, 3, {{13, 1}}},
        {"WJAHR", Shape::Items, 22, 0},
        {"BETGRID", Shape::Rows, 7, 6},
        {"ANBGRID", Shape::Rows, 11, 6},
        {"ANWGRID", Shape::Rows, 1, 6},
        {"DGGRID", Shape::Rows, 13, 6},
        {"PSMGRID", Shape::Rows, 6, 6},
        {"KULGRID", Shape::Rows, 10, 6, {{2, 7}, {3, 7}}},
        {"TECGRID", Shape::Rows, 1, 6},
        {"MASSGRID", Shape::Rows, 1, 6},
        {"KARTGRID", Shape::Rows, 27, 6},
        {"KBUNTGRID", Shape::Rows, 11, 6},
        {"KNMINGRID", Shape::Rows, 6, 6},
        {"KBOBGRID", Shape::Rows, 4, 6},
        {"KDGGRID", Shape::Rows, 7, 6},
        {"KPSMGRID", Shape::Rows, 14, 6},
        {"KBERGRID", Shape::Rows, 4, 6},
        {"KERNGRID", Shape::Rows, 27, 6},
        {"KAUMGRID", Shape::Rows, 6, 6},
        {"SINFO", Shape::Rows, 9, 2},
        {"ANDINJ", Shape::Rows, 12, 4},
        {"AUSGXLS", Shape::Items, 4, 0},
        {"WEIDEHB", Shape::Rows, 5, 4},
        {"GRSK1", Shape::Text, 0, 0},
        {"GRSK2", Shape::Text, 0, 0},
        {"GRSK31", Shape::Text, 0, 0},
        {"GRSK32", Shape::Text, 0, 0},
        {"GRSK4", Shape::Text, 0, 0},
        {"GRSCLST", Shape::Text, 0, 0},
        {"GRSLST", Shape::Rows, 11, 5},
        {"GRSF1", Shape::Text, 0, 0},
        {"GRSF2", Shape::Text, 0, 0},
        {"BTNMAIN", Shape::Rows, 1, 3},
        {"BTNGRID", Shape::Rows, 1, 3},
        {"BTNANB", Shape::Rows, 6, 3},
        {"BTNZFA", Shape::Rows, 2, 3},
        {"BTNA2C", Shape::Rows, 7, 3},
        {"BTNANW", Shape::Rows, 4, 3},
        {"BTNBET", Shape::Rows, 4, 3},
        {"BTNDG", Shape::Rows, 4, 3},
        {"BTNEK", Shape::Rows, 2, 3},
        {"BTNDBLZ", Shape::Rows, 1, 3},
        {"BTNINFO", Shape::Rows, 1, 3},
        {"BTNKULT", Shape::Rows, 5, 3},
        {"BTNMASS", Shape::Rows, 4, 3},
        {"BTNPSM", Shape::Rows, 4, 3},
        {"BTNTEC", Shape::Rows, 4, 3},
        {"BTNKART", Shape::Rows, 33, 3},
        {"GLCODE", Shape::Text, 0, 0},
    };
    return cases;
}

// Only the row count is kept, because every assignment row must have exactly seven fields. The 25
// entries sum to 212 rows: 7+11+3+3+1+13+6+10+1+1+29+16+11+6+4+13+8+14+5+4+14+6+6+14+6.
struct AssignmentCase {
    const char* key;
    std::size_t rows;
};

// OnlyTheLimeInputsStoreNegatives also walks this table, so a key left out here escapes that check
// as well.
const AssignmentCase kAssignmentCases[] = {
    {"ZUW_BETR", 7},      {"ZUW_ANB", 11},     {"ZUW_S_ANB", 3},      {"ZUW_AZF", 3},
    {"ZUW_ANW", 1},       {"ZUW_DG", 13},      {"ZUW_PSM", 6},        {"ZUW_KULT", 10},
    {"ZUW_MASS", 1},      {"ZUW_TECH", 1},     {"ZUW_SCHLAG", 29},    {"ZUW_S_SCHLAG", 16},
    {"ZUW_KBU", 11},      {"ZUW_KNMIN", 6},    {"ZUW_KBOB", 4},       {"ZUW_KDG", 13},
    {"ZUW_KDGS", 8},      {"ZUW_KPSM", 14},    {"ZUW_KPSMS", 5},      {"ZUW_KBER", 4},
    {"ZUW_KERNTE", 14},   {"ZUW_DGBILDG", 6},  {"ZUW_DGBILKULT", 6},  {"ZUW_KVXERNTE", 14},
    {"ZUW_KAUM", 6},
};

// Counts separators without parsing. For example, count("|a|;|b|", ';') is 1.
std::size_t count(const std::string& text, char c)
{
    std::size_t n = 0;
    for (char x : text)
        n += x == c ? 1 : 0;
    return n;
}

// Items of an item list: delimiter ';', quote '|'.
std::vector<std::string> items(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    // Each item must open with '|' exactly at pos. Any other byte, or a missing closing '|',
    // returns an empty vector, which the Items check then sees as zero items. For "|2009|;|2010|":
    // close 5 gives "2009", then pos 6 is ';' and is skipped to 7, close 12 gives "2010", and pos
    // 13 ends the loop.
    while (pos < text.size()) {
        if (text[pos] != '|')
            return {}; // not an item list
        const std::size_t close = text.find('|', pos + 1);
        if (close == std::string::npos)
            return {};
        out.push_back(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        // The ';' is optional here, so "|a||b|" also yields two items. The Items check catches
        // that because it separately requires rows - 1 semicolons.
        if (pos < text.size() && text[pos] == ';')
            ++pos;
    }
    return out;
}

} // namespace

// Fetches each ListCase's list and checks it by shape. After the loop it checks the table size and
// the grid and button row totals.
TEST(TabdefLists, RowsAndFieldsPerKey)
{
    REQUIRE_TABDEF();
    std::size_t gridRows = 0, buttonRows = 0;
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.key);
        const std::string text = tabdef_test::list(c.key);
        // ASSERT leaves the whole test, so one empty list stops the remaining keys from being
        // checked.
        ASSERT_FALSE(text.empty());
        switch (c.shape) {
        case Shape::Rows: {
            EXPECT_EQ(text.back(), ';');
            const auto rows = tabdef_test::splitRows(text);
            ASSERT_EQ(rows.size(), c.rows);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                std::size_t expected = c.fields;
                // If two overrides name the same index, the last one wins. An index past the row
                // count is never matched and so has no effect.
                for (const auto& [index, fields] : c.otherRows) {
                    if (index == r)
                        expected = fields;
                }
                EXPECT_EQ(rows[r].size(), expected) << "row " << r;
            }
            // Every character belongs to a field: each row ends with "|;".
            EXPECT_EQ(count(text, '|'), [&] {
                // Sums the fields over all rows. For BTNZFA, 2 rows of 3 fields give 6, matching
                // the six '|' in its text.
                std::size_t n = 0;
                for (const auto& row : rows)
                    n += row.size();
                return n;
            }());
            const std::string key = c.key;
            // rfind(prefix, 0) == 0 is a prefix test. The size > 4 condition keeps a bare "GRID"
            // key from counting as a grid.
            if (key.rfind("BTN", 0) == 0)
                buttonRows += rows.size();
            else if (key.size() > 4 && key.substr(key.size() - 4) == "GRID")
                gridRows += rows.size();
            break;
        }
        case Shape::Names: {
            EXPECT_EQ(text.back(), ';');
            EXPECT_EQ(count(text, '|'), 0u);
            // Each name must be non-empty, so the list cannot contain ";;".
            const auto rows = tabdef_test::rawRows(text);
            EXPECT_EQ(rows.size(), c.rows);
            for (const std::string& name : rows)
                EXPECT_FALSE(name.empty());
            break;
        }
        case Shape::Items:
            // WJAHR's 22 items must be joined by exactly 21 ';'.
            EXPECT_NE(text.back(), ';') << "no ';' after the last item";
            EXPECT_EQ(items(text).size(), c.rows);
            EXPECT_EQ(count(text, ';'), c.rows - 1);
            break;
        case Shape::Text:
            // GLCODE and GRSCLST separate their values with ',', which this shape allows.
            EXPECT_EQ(count(text, ';'), 0u);
            break;
        }
    }
    EXPECT_EQ(listCases().size(), 53u);
    // The grid totals are 7+11+1+13+6+10+1+1+27+11+6+4+7+14+4+27+6 = 156. The button totals are
    // 1+1+6+2+7+4+4+4+2+1+1+5+4+4+4+33 = 83.
    EXPECT_EQ(gridRows, 156u);
    EXPECT_EQ(buttonRows, 83u);
}

// Each row holds, in order: a kind from `kinds`, "B" or "Z", a control name beginning with its
// kind, a non-empty field name, and three flags drawn from 0, 1, 2 and 4. Control names must not
// repeat within one list.
TEST(TabdefLists, AssignmentRowsHaveSevenFields)
{
    REQUIRE_TABDEF();
    const std::set<std::string> kinds = {"se", "fse", "ce", "me", "mem", "cb", "de", "chb", "rg"};
    std::size_t total = 0;
    for (const AssignmentCase& c : kAssignmentCases) {
        SCOPED_TRACE(c.key);
        const std::string text = tabdef_test::assignments(c.key);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), ';');
        const auto rows = tabdef_test::splitRows(text);
        ASSERT_EQ(rows.size(), c.rows);
        // Seven '|' per row. For example, ZUW_ANW's single row has 7.
        EXPECT_EQ(count(text, '|'), 7 * c.rows);
        std::set<std::string> controls;
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 7u);
            EXPECT_EQ(kinds.count(row[0]), 1u) << row[0];
            EXPECT_TRUE(row[1] == "B" || row[1] == "Z") << row[1];
            // A prefix test: "fse" rows must name controls such as "fseKAEha", and "se" rows
            // controls such as "seKBerWasser".
            EXPECT_EQ(row[2].rfind(row[0], 0), 0u) << row[2] << " does not start with its kind";
            EXPECT_FALSE(row[3].empty());
            for (std::size_t p = 4; p < 7; ++p)
                EXPECT_TRUE(row[p] == "0" || row[p] == "1" || row[p] == "2" || row[p] == "4")
                    << row[p];
            // insert().second is false when the control name was already seen in this list.
            EXPECT_TRUE(controls.insert(row[2]).second) << row[2] << " twice";
        }
        total += rows.size();
    }
    EXPECT_EQ(total, 212u);
}

// size() counts bytes, and codePoints is checked against it. The gap between the two figures comes
// from the multi-byte characters.
TEST(TabdefLists, ByteFigures)
{
    REQUIRE_TABDEF();
    const std::string wjahr = tabdef_test::list("WJAHR");
    // 22 years × (4 digits + 2 '|') = 132, plus 21 ';' gives 153.
    EXPECT_EQ(wjahr.size(), 153u);
    EXPECT_EQ(wjahr,
              "|2009|;|2010|;|2011|;|2012|;|2013|;|2014|;|2015|;|2016|;|2017|;|2018|;|2019|;"
              "|2020|;|2021|;|2022|;|2023|;|2024|;|2025|;|2026|;|2027|;|2028|;|2029|;|2030|");
    const auto years = items(wjahr);
    ASSERT_EQ(years.size(), 22u);
    EXPECT_EQ(years.front(), "2009");
    EXPECT_EQ(years.back(), "2030");

    const std::string dggrid = tabdef_test::list("DGGRID");
    EXPECT_EQ(dggrid.size(), 404u);
    // The two extra bytes come from the two-byte UTF-8 characters in the captions, such as the "ü"
    // of "Düngername".
    EXPECT_EQ(tabdef_test::codePoints(dggrid), 402u);

    const std::string wziff = tabdef_test::list("WZIFF");
    EXPECT_EQ(wziff.size(), 13u);
    // Eleven digit characters plus two control bytes give 13.
    EXPECT_EQ(wziff, std::string("01234567890") + '\x08' + '\x0D');

    const std::string dnot = tabdef_test::list("DNOT");
    EXPECT_EQ(dnot.size(), 28u);
    // 7 two-byte letters (14 bytes), '~' (1), the three-byte quote (3) and 10 ASCII signs (10)
    // give 28 bytes but 19 code points.
    EXPECT_EQ(tabdef_test::codePoints(dnot), 19u);
    // The ninth character, right after '~', is U+201C (E2 80 9C), not '"'.
    EXPECT_EQ(dnot.find('"'), std::string::npos);
    const std::size_t tilde = dnot.find('~');
    ASSERT_NE(tilde, std::string::npos);
    EXPECT_EQ(dnot.substr(tilde + 1, 3), "\xE2\x80\x9C");
    EXPECT_EQ(dnot.substr(tilde + 4), "#%&*<>?{|}");
    EXPECT_EQ(dnot.substr(0, tilde), "äöüßÄÖÜ");

    // Only the length of this menu answer is pinned.
    EXPECT_EQ(tabdef_test::menu("GENAUSW").size(), 41u);
}

// Exact text for a subset of keys, so a changed caption, width or colour in any of them fails here
// with the key named.
TEST(TabdefLists, TextsInFull)
{
    REQUIRE_TABDEF();
    const std::pair<const char*, const char*> texts[] = {
        {"FLDANB", "lAnbHauptfrNr;lAnbSorte;lAnbZAWert;"},
        {"FLDKART",
         "lKAErntejahr;lKABeize;lKADatum;lKAVerfahren;lKAKqm;lKAEha;lKASaatKost;lKAAnerkNr;"
         "rgKAVorkeim;rgKAKeimSt;lKAPflAbst;lKAErtrErw;"},
        {"AUSGXLS",
         "|Mit Anbauplanung|;|Nur Anbauplanung|;|Weiderprämie HB|;|Gewässerrandstreifen|"},
        {"SINFO", "1|3|;2|4|;3|5|;4|6|;5|2|;6|7|;7|1|;8|1|;9|9|;"},
        {"GRSCLST", "#0#,#6#,#7#,#8#,#9#,#10#"},
        {"GLCODE", "444,451,452,453,454,462,463,464,465,466,467,480,492"},
        {"GRSK1", "Anlagen A/C/E – Gewässer 1., 2. und 3. Ordnung"},
        {"GRSK31", "(InVeKoS-) Betriebs-/Registriernummer:"},
        {"GRSF1", "Summen beantragte Größen Gewässerrandstreifen auf:"},
        {"BTNMAIN", "bbtnClose|Close|pSpeedIcons|;"},
        {"BTNGRID", "bbtnGrEnd|Close|pGrBot|;"},
        {"BTNZFA", "bbtnAZFSave|Save|pAZFR|;bbtnAZFClose|Close|pAZFR|;"},
        {"ANWGRID", "0|AnwName||clDefault|Anwender|1300|;"},
        {"WEIDEHB",
         "Flik|Flik|Str|32|;SchlagNr|SchlagNr|Str|16|;TeilSchlagGr|TSchlagGr|Nr|23|;NSW||Str|23|;"
         "GVE/Ha||Str|26|;"},
    };
    for (const auto& [key, text] : texts)
        EXPECT_EQ(tabdef_test::list(key), text) << key;
    const std::pair<const char*, const char*> lists[] = {
        {"ZUW_ANW", "me|B|meAnwName|AnwName|0|0|0|;"},
        {"ZUW_S_ANB",
         "cb|B|cbAnbHauptfrNr|HauptfrNr|0|0|0|;me|B|meAnbSorte|Sorte|0|0|0|;"
         "ce|B|ceAnbZAWert|ZAWert|0|2|0|;"},
        {"ZUW_KBER",
         "cb|B|cbKBerArt|BerArt|0|0|0|;de|B|deKBerDat|BerDatum|0|0|0|;"
         "se|B|seKBerWasser|BerMenge|1|0|0|;me|B|meKBerStadium|BerStadium|0|0|0|;"},
    };
    for (const auto& [key, text] : lists)
        EXPECT_EQ(tabdef_test::assignments(key), text) << key;
}

// Spot-checks single rows by zero-based index. VXSCHLAG row 13, with its lone field "ZA", is the
// one-field override in listCases.
TEST(TabdefLists, SingleRows)
{
    REQUIRE_TABDEF();
    using Row = std::vector<std::string>;

    const auto vx = tabdef_test::splitRows(tabdef_test::list("VXSCHLAG"));
    ASSERT_EQ(vx.size(), 41u);
    EXPECT_EQ(vx[0], (Row{"idBetrieb", "INT", "0"}));
    EXPECT_EQ(vx[1], (Row{"Jahr", "STR", ""}));
    EXPECT_EQ(vx[7], (Row{"ZFAusDat", "DAT", "30.12.1899"}));
    EXPECT_EQ(vx[13], (Row{"ZA"}));
    EXPECT_EQ(vx[25], (Row{"MGOGes", "CUR", "0.00"}));
    EXPECT_EQ(vx[40], (Row{"GesErtr", "CUR", "0.00"}));

    const auto kul = tabdef_test::splitRows(tabdef_test::list("KULGRID"));
    ASSERT_EQ(kul.size(), 10u);
    // These are KULGRID's two seven-field rows. The seventh field holds a colour, given either by
    // name or as a '$' value.
    EXPECT_EQ(kul[2], (Row{"2", "GVJahr", "", "clDefault", "Gültig von", "70", "clLime"}));
    EXPECT_EQ(kul[3], (Row{"2", "GBJahr", "", "clDefault", "Gültig bis", "70", "$00AD5BFF"}));

    const auto dg = tabdef_test::splitRows(tabdef_test::list("DGGRID"));
    ASSERT_EQ(dg.size(), 13u);
    // Grid rows have six fields: a number, the field name, a default, a colour, a caption and a
    // width. The captions keep their umlauts.
    EXPECT_EQ(dg[0], (Row{"0", "DungName", "", "clDefault", "Düngername", "150"}));
    EXPECT_EQ(dg[6], (Row{"1", "MGO", "0.00", "clDefault", "MGO", "70"}));

    const auto kpsm = tabdef_test::splitRows(tabdef_test::list("KPSMGRID"));
    ASSERT_EQ(kpsm.size(), 14u);
    EXPECT_EQ(kpsm[7], (Row{"1", "PsmKostHa", "0.00", "clDefault", "€/ha", "80"}));
    EXPECT_EQ(kpsm[13], (Row{"0", "Psmbemerk", "", "clDefault", "Bemerkungen", "100"}));

    const auto kbunt = tabdef_test::splitRows(tabdef_test::list("KBUNTGRID"));
    ASSERT_EQ(kbunt.size(), 11u);
    EXPECT_EQ(kbunt[7], (Row{"2", "TypMg", "", "clDefault", "Typ MgP", "70"}));

    const auto btn = tabdef_test::splitRows(tabdef_test::list("BTNKART"));
    ASSERT_EQ(btn.size(), 33u);
    EXPECT_EQ(btn[0], (Row{"bbtnKSchlagInfo", "Show", "pKartBtn"}));
    EXPECT_EQ(btn[32], (Row{"bbtnKAumAndi", "Andi", "pKAumLO"}));

    const auto andinj = tabdef_test::splitRows(tabdef_test::list("ANDINJ"));
    ASSERT_EQ(andinj.size(), 12u);
    EXPECT_EQ(andinj[0], (Row{"Flik", "Flik", "Str", "32"}));
    EXPECT_EQ(andinj[11], (Row{"ggf. Schlaggröße", "", "Str", "29"}));

    const auto grs = tabdef_test::splitRows(tabdef_test::list("GRSLST"));
    ASSERT_EQ(grs.size(), 11u);
    EXPECT_EQ(grs[0], (Row{"Ordnung (1,2,3)", "Z", "Str", "16", "N"}));
    EXPECT_EQ(grs[8], (Row{"Beantragte Größe Gewässerrandstreifen in Hektar (Länge x Breite ÷ "
                           "10.000)",
                           "FuncHa", "Nr", "60", "P"}));

    const auto psm = tabdef_test::splitRows(tabdef_test::assignments("ZUW_PSM"));
    ASSERT_EQ(psm.size(), 6u);
    // Field 4 is 1 here, where most rows give 0.
    EXPECT_EQ(psm[2], (Row{"cb", "B", "cbPsmTyp", "Typ", "1", "1", "0"}));

    // Spellings kept as the lists give them.
    EXPECT_EQ(tabdef_test::splitRows(tabdef_test::assignments("ZUW_DG"))[6][3], "MgO");
    EXPECT_EQ(tabdef_test::splitRows(tabdef_test::assignments("ZUW_KULT"))[7][3], "MGO");
    EXPECT_EQ(tabdef_test::splitRows(tabdef_test::assignments("ZUW_KBER"))[2][3], "BerMenge");
    EXPECT_EQ(tabdef_test::splitRows(tabdef_test::assignments("ZUW_SCHLAG"))[13][2], "fseKAEha");
    EXPECT_EQ(tabdef_test::splitRows(tabdef_test::assignments("ZUW_KBOB"))[2][2], "fseKBoBTiefe");
}

// Collects the control names whose second field is "Z". ZUW_SCHLAG must have exactly these eight,
// in list order, and every row of the two DGBIL lists must be "Z".
TEST(TabdefLists, LoadOnlyRows)
{
    REQUIRE_TABDEF();
    std::vector<std::string> loadOnly;
    for (const auto& row : tabdef_test::splitRows(tabdef_test::assignments("ZUW_SCHLAG"))) {
        if (row.at(1) == "Z")
            loadOnly.push_back(row.at(2));
    }
    EXPECT_EQ(loadOnly, (std::vector<std::string>{"meKASchlagNr", "meKASchlagName", "meKAZwFrucht",
                                                  "meKAHauptfrNr", "meKASorte", "meKAVorfrNr",
                                                  "meKAVorVorfr", "fseKErnGesErtr"}));
    for (const char* key : {"ZUW_DGBILDG", "ZUW_DGBILKULT"}) {
        for (const auto& row : tabdef_test::splitRows(tabdef_test::assignments(key)))
            EXPECT_EQ(row.at(1), "Z") << key << " " << row.at(2);
    }
}

// Only the two lime inputs may store a negative value: acidifying
// fertilisers have a negative lime content, and a crop's negative lime need
// must survive a save of an unrelated change.
TEST(TabdefLists, OnlyTheLimeInputsStoreNegatives)
{
    // The seventh field is the flag checked here. A non-zero value in any row of any assignment
    // list other than these two makes the test fail and names the list, control and value.
    REQUIRE_TABDEF();
    std::vector<std::string> negatives;
    for (const AssignmentCase& list : kAssignmentCases) {
        for (const auto& row : tabdef_test::splitRows(tabdef_test::assignments(list.key))) {
            // row.at throws on a short row. AssignmentRowsHaveSevenFields separately requires
            // seven fields per row.
            if (row.at(6) != "0")
                negatives.push_back(std::string(list.key) + " " + row.at(2) + " " + row.at(6));
        }
    }
    EXPECT_EQ(negatives, (std::vector<std::string>{"ZUW_DG fseDgCaO 1", "ZUW_KULT fseKultCaO 1"}));
}
