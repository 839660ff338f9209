/*
 * Tests the splitter that turns definition text into tables, with fields each ended by '|' and
 * rows each ended by ';'. A parameterized suite checks the row and field results of SplitTable for
 * one text per case. Further tests cover the overload that returns a new table, a column count of
 * 0, presized tables with a row limit, placing pieces into a window, and the SplitRecords and
 * CountRecords pair for ';'-separated lists.
 */
#include "core/services/DefinitionSplitter.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *name;
    const char *text;
    int columns;
    int rows;
    // Only the listed rows are compared, while rows must equal both the returned count and the
    // table size.
    QList<QStringList> expected; // rows to compare, from row 0
};

class SplitTableCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTableCases, GivesTheRowsAndFieldsOfTheText)
{
    const SplitCase &c = GetParam();
    TDim2Arr table;
    // With an empty table and a row limit of 0, the table grows to the rows found, and every row
    // is padded or cut to exactly columns fields.
    EXPECT_EQ(SplitTable(table, 0, c.columns, QString::fromUtf8(c.text)), c.rows);
    ASSERT_EQ(table.size(), c.rows);
    for (const auto &row : table)
        EXPECT_EQ(row.size(), c.columns);
    for (qsizetype r = 0; r < c.expected.size(); ++r)
        EXPECT_EQ(table[r], c.expected[r]) << "row " << r;
}

// Turns UTF-8 literals into a QStringList so expected rows with umlauts compare exactly.
const QStringList row(std::initializer_list<const char *> fields)
{
    QStringList out;
    for (const char *f : fields)
        out << QString::fromUtf8(f);
    return out;
}

// Each case's name becomes its test name. A field not closed by '|' is empty, as in "a|b;", which
// gives "a" and "". Text after the last ';' is ignored, and blank text gives no rows.
INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitTableCases,
    ::testing::Values(
        SplitCase{"ButtonRow", "bbtnClose|Close|pSpeedIcons|;", 3, 1,
                  {row({"bbtnClose", "Close", "pSpeedIcons"})}},
        SplitCase{"ShortRowsLeaveFieldsEmpty", "a|b|;c|;", 3, 2, {row({"a", "b", ""}), row({"c", "", ""})}},
        SplitCase{"ExtraFieldsAreDropped", "a|b|c|d|;", 2, 1, {row({"a", "b"})}},
        SplitCase{"FieldWithoutClosingBarIsEmpty", "a|b;", 2, 1, {row({"a", ""})}},
        SplitCase{"BlanksAreKept", " x |;", 1, 1, {row({" x "})}},
        SplitCase{"EmptyFieldsStayEmpty", "a||c|;", 3, 1, {row({"a", "", "c"})}},
        SplitCase{"TextAfterLastRowIsNotRead", "a|b|;c|", 2, 1, {row({"a", "b"})}},
        SplitCase{"UmlautsPassUnchanged", "Düngername|ß|;", 2, 1, {row({"Düngername", "ß"})}},
        SplitCase{"EmptyText", "", 3, 0, {}},
        SplitCase{"BlankText", "   ", 3, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Splitter, PageMapGivesNineRows)
{
    // Nine ';' give nine rows, and row 4 is the fifth, "5|2|".
    const TDim2Arr table = SplitTable(QStringLiteral("1|3|;2|4|;3|5|;4|6|;5|2|;6|7|;7|1|;8|1|;9|9|;"), 2);
    ASSERT_EQ(table.size(), 9);
    EXPECT_EQ(table[4], row({"5", "2"}));
}

TEST(Splitter, ZeroColumnsCountsEveryBarOfTheText)
{
    TDim2Arr table;
    // With 0 columns the row width is the count of every '|' in the whole text: three here, even
    // though the first row has only two fields.
    EXPECT_EQ(SplitTable(table, 0, 0, QStringLiteral("a|b|;c|;")), 2);
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].size(), 3);
}

TEST(Splitter, PresizedTableIsNeverWrittenPastItsEnd)
{
    TDim2Arr table(1, TFeldArr(2));
    // With a row limit of 1, only the first row is filled and its third field "c" is dropped.
    // SplitRecords likewise stops after two of the three items.
    EXPECT_EQ(SplitTable(table, 1, 2, QStringLiteral("a|b|c|;d|e|;f|;")), 1);
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table[0], row({"a", "b"}));

    TFeldArr list(2);
    EXPECT_EQ(SplitRecords(list, 2, QStringLiteral("x;y;z;")), 2);
    EXPECT_EQ(list, row({"x", "y"}));
}

TEST(Splitter, WindowPlacesPiecesFromItsFirstRowAndColumn)
{
    TDim2Arr table(3, TFeldArr(3));
    // The pieces go into rows 1 to 2 and columns 1 to 2, and row 0 and column 0 stay empty.
    SplitTable(table, 3, 3, QStringLiteral("a|b|;c|d|;"), 1, 2, 1, 2);
    EXPECT_EQ(table[0], row({"", "", ""}));
    EXPECT_EQ(table[1], row({"", "a", "b"}));
    EXPECT_EQ(table[2], row({"", "c", "d"}));
}

TEST(Splitter, SplitRecordsGivesTheItemsOfAList)
{
    const QString cells = QStringLiteral("A10;H10;M10;O10;U10;AD10;");
    TFeldArr list;
    // CountRecords counts the six ';'-ended items, and SplitRecords fills the empty list with
    // exactly that many.
    EXPECT_EQ(SplitRecords(list, CountRecords(cells), cells), 6);
    EXPECT_EQ(list, row({"A10", "H10", "M10", "O10", "U10", "AD10"}));
}

TEST(Splitter, CountsAreNotLimitedToNarrowWidths)
{
    // 300 rows, more than an 8-bit counter can hold, must all be counted and split.
    const QString many = QString(QStringLiteral("x|;")).repeated(300);
    EXPECT_EQ(CountRecords(many), 300);
    EXPECT_EQ(SplitTable(many, 1).size(), 300);
}

} // namespace
