/*
 * Checks ShapeArea, SquareMetresToHectareFixed and FindDbfRecord against shapefiles and dBase
 * tables that each test writes into its own temporary folder through the helpers of shape_files.h.
 * AreaCases is one table of polygons together with the value each must store. WriteAreaCases
 * writes them all into one file in table order, so record i of that file belongs to
 * AreaCases()[i]; both the truncation test and the comparison with GDAL rely on this. StoredArea
 * chains the measurement and the conversion, so a case compares against one integer. The failure
 * tests build one broken file per case and expect no area, or record -1.
 */
#include "exchange/core/AndiExchange.h"

#include "shape_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Projected coordinates, as the export has them: metres, hundreds of
// kilometres from the origin.
constexpr double X = 500000;
// Every case below is placed relative to (X, Y), so the ring arithmetic runs on coordinates of
// this size.
constexpr double Y = 5900000;

struct AreaCase {
    const char *what;
    TestShape shape;
    // One unit is a ten-thousandth of a hectare, that is one square metre: 12345.67 m² is stored
    // as 12345.
    qint64 hectareFixed; // the stored hectares, ten-thousandths
};

const std::vector<AreaCase> &AreaCases()
{
    // A function-local static, so every test sees the same cases in the same order. Worked areas:
    // 123.4567 m × 100 m = 12345.67 m², kept as 12345. The hole case is 200 × 200 = 40000 minus
    // 100 × 100 = 10000, giving 30000. The two parts are 100 × 100 + 50 × 20 = 11000. The reversed
    // 100 × 100 rectangle still gives 10000.
    static const std::vector<AreaCase> cases = {
        {"rectangle, 12345.67 m²", {{Rectangle(X, Y, 123.4567, 100)}}, 12345},
        {"truncated, not rounded: 9999.99 m²", {{Rectangle(X, Y, 99.9999, 100)}}, 9999},
        {"hole subtracts", {{Rectangle(X, Y, 200, 200), Reversed(Rectangle(X + 50, Y + 50, 100, 100))}}, 30000},
        {"two parts add", {{Rectangle(X, Y, 100, 100), Rectangle(X + 300, Y, 50, 20)}}, 11000},
        {"outer ring counter-clockwise", {{Reversed(Rectangle(X, Y, 100, 100))}}, 10000},
        // 75.54 m × 232.87 m = 17590.9998 m²: products of the raw coordinates
        // would round it up to 17591.
        {"fraction kept far from the origin", {{{{498396.32, 5880877.88}, {498396.32, 5881110.75},
                                                 {498471.86, 5881110.75}, {498471.86, 5880877.88}}}},
         17590},
    };
    return cases;
}

// Writes every case as one record of flaechen.shp, in table order, and returns its path. The check
// is EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns a
// value; a failed write is still reported, and the areas then fail too.
QString WriteAreaCases(const QTemporaryDir &dir)
{
    std::vector<TestShape> shapes;
    for (const AreaCase &c : AreaCases())
        shapes.push_back(c.shape);
    const QString path = dir.filePath("flaechen.shp");
    EXPECT_TRUE(WriteShapes(path, shapes));
    return path;
}

// Gives nullopt where ShapeArea gives none; otherwise it converts the measured square metres to
// the stored fixed value.
std::optional<qint64> StoredArea(const QString &path, int index)
{
    const std::optional<double> area = ShapeArea(path, index);
    return area ? std::optional<qint64>(SquareMetresToHectareFixed(*area)) : std::nullopt;
}

} // namespace

TEST(ShapeArea, SumsTheRingsAndTruncatesToWholeSquareMetres)
{
    const QTemporaryDir dir;
    const QString path = WriteAreaCases(dir);
    // The record index equals the case index because WriteAreaCases keeps table order. A mismatch
    // prints the case's description.
    for (int i = 0; i < static_cast<int>(AreaCases().size()); ++i)
        EXPECT_EQ(StoredArea(path, i), AreaCases()[i].hectareFixed) << AreaCases()[i].what;
}

TEST(ShapeArea, GivesNoAreaForWhatCannotBeMeasured)
{
    // make builds the files of one case in the given folder and returns the path to ask ShapeArea
    // for. index is the record asked for, 0 unless a case sets it.
    struct Case {
        const char *what;
        std::function<QString(const QString &dir)> make; // the path to ask for
        int index = 0;
    };
    // Writes two records: index 0 is a 100 m × 100 m square and index 1 is an empty shape. So 1 is
    // the null shape, -1 lies before the first record and 2 lies after the last.
    const auto polygons = [](const QString &dir) {
        EXPECT_TRUE(WriteShapes(dir + "/flaechen.shp", {{{Rectangle(X, Y, 100, 100)}}, {}}));
        return dir + "/flaechen.shp";
    };
    const Case cases[] = {
        {"null shape", polygons, 1},
        {"index before the first", polygons, -1},
        {"index after the last", polygons, 2},
        {"lines, not areas",
         [](const QString &dir) {
             // The same square written as SHPT_ARC, the line type, so only the shape type differs
             // from a file that can be measured.
             EXPECT_TRUE(WriteShapes(dir + "/linien.shp", {{{Rectangle(X, Y, 100, 100)}}}, SHPT_ARC));
             return dir + "/linien.shp";
         }},
        {"no .shp beside the .dbf",
         [](const QString &dir) {
             // Only a table is written. The path asked for is the .shp that would sit beside it,
             // and that file does not exist.
             EXPECT_TRUE(WriteTable(dir + "/flaechen.dbf", {{"ID", FTInteger, 10}}, {{"1"}}));
             return dir + "/flaechen.shp";
         }},
        {"no .shx",
         [&polygons](const QString &dir) {
             const QString path = polygons(dir);
             // The good file, but without its index file.
             QFile::remove(dir + "/flaechen.shx");
             return path;
         }},
        {"cut off in the middle of the shape",
         [&polygons](const QString &dir) {
             const QString path = polygons(dir);
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::ReadWrite));
             // A shapefile's main header is 100 bytes and each record starts with an 8-byte
             // header. So 128 bytes keep the file header and the start of the first record, but
             // cut its content after 20 bytes.
             file.resize(100 + 8 + 20); // header, record header, part of the record
             return path;
         }},
        {"not a shapefile",
         [](const QString &dir) {
             QFile shp(dir + "/flaechen.shp");
             QFile shx(dir + "/flaechen.shx");
             EXPECT_TRUE(shp.open(QIODevice::WriteOnly) && shx.open(QIODevice::WriteOnly));
             // 300 and 108 bytes of 'x' are sizes that could hold a header and one record. Neither
             // file has a valid header, so only the content makes them unreadable.
             shp.write(QByteArray(300, 'x'));
             shx.write(QByteArray(108, 'x'));
             return dir + "/flaechen.shp";
         }},
    };
    // A fresh folder per case, so files written or removed for one case never meet another case.
    for (const Case &c : cases) {
        const QTemporaryDir dir;
        const QString path = c.make(dir.path());
        EXPECT_EQ(ShapeArea(path, c.index), std::nullopt) << c.what;
    }
}

TEST(ShapeArea, ReadsFilesWithUpperCaseExtensions)
{
    // Exports made on Windows may name the files "TEILSCHLAEGE.SHP" and ".SHX".
    const QTemporaryDir dir;
    ASSERT_TRUE(WriteShapes(dir.filePath("teilschlaege.shp"), {{{Rectangle(X, Y, 100, 100)}}}));
    ASSERT_TRUE(QFile::rename(dir.filePath("teilschlaege.shp"), dir.filePath("teilschlaege.SHP")));
    ASSERT_TRUE(QFile::rename(dir.filePath("teilschlaege.shx"), dir.filePath("teilschlaege.SHX")));

    // The path names the table. The shape and index files are found beside it under their
    // upper-case extensions, and the 100 m square stores 10000.
    EXPECT_EQ(StoredArea(dir.filePath("teilschlaege.dbf"), 0), 10000);
}

TEST(SquareMetresToHectareFixed, TruncatesTowardZero)
{
    // 12345.67 and 9999.99 drop their fractions. 0.4 m² truncates to 0, NaN maps to 0, and 1e300,
    // beyond the range of qint64, gives its maximum instead of overflowing.
    const struct {
        double squareMetres;
        qint64 fixed;
    } cases[] = {
        {12345.67, 12345},
        {9999.99, 9999},
        {0.4, 0},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<qint64>::max()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SquareMetresToHectareFixed(c.squareMetres), c.fixed) << c.squareMetres;
}

TEST(FindDbfRecord, FindsTheFirstRecordWhoseColumnHoldsTheKey)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("gfn_schlaege.dbf");
    // Five records of four columns. SCHLAGNR is column 3: record 0 holds 4294967308 = 2^32 + 12,
    // record 1 holds 12, record 2 holds nothing, record 3 holds 1234567890123 and record 4 holds
    // blanks.
    ASSERT_TRUE(WriteTable(path,
                           {{"ID", FTInteger, 10}, {"FLIK", FTString, 16}, {"NAME", FTString, 20},
                            {"SCHLAGNR", FTInteger, 18}},
                           {
                               {"1", "DETNHB0912340001", "12", "4294967308"}, // 2^32 + 12
                               {"2", "DETNHB0912340002", "Am Weg", "12"},
                               {"3", "", "", ""},
                               {"4", "", "  ", "1234567890123"},
                               {"5", "", "", "  "},
                           }));
    // Key 12 in column 3 finds record 1, not record 0, so keys compare as full 64-bit numbers. Key
    // 0 finds record 2, the first with an empty number, before record 4's blanks. In NAME, record
    // 0's text 12 matches key 12. Key 0 passes over the text of record 1 and matches record 2's
    // empty entry. Columns 4 and -1 do not exist and give -1.
    const struct {
        int column;
        qint64 key;
        int record;
    } cases[] = {
        {3, 12, 1}, // not record 0, whose key has 12 in its lower 32 bits
        {3, 4294967308, 0},
        {3, 1234567890123, 3},
        {3, 0, 2},  // an empty number reads as 0
        {3, 99, -1},
        {2, 12, 0}, // another column holds another key
        {2, 0, 2},  // a text is no number, not even 0
        {0, 5, 4},
        {4, 12, -1}, // no such column
        {-1, 12, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindDbfRecord(path, c.column, c.key), c.record) << "column " << c.column << ", key " << c.key;
}

TEST(FindDbfRecord, ReadsOnlyWholeNumbersAsKeys)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("teilschlaege.dbf");
    // A single text column. 12a, 12.5 and 1e1 are not whole numbers, 12.00 is one, blanks and a
    // plus sign surround 13, -14 is negative, and the last value exceeds qint64.
    ASSERT_TRUE(WriteTable(path, {{"TS_ID", FTString, 24}},
                           {{"12a"}, {"12.5"}, {"1e1"}, {"12.00"}, {" +13 "}, {"-14"}, {"99999999999999999999"}}));
    // Key 12 finds record 3 (12.00), skipping 12a and 12.5 before it. Key 10 finds nothing, so 1e1
    // is not read as ten. Key 0 finds nothing, so neither the unreadable texts nor the too-large
    // number count as 0.
    const struct {
        qint64 key;
        int record;
    } cases[] = {
        {12, 3},
        {10, -1},
        {13, 4},
        {-14, 5},
        {0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindDbfRecord(path, 0, c.key), c.record) << c.key;
}

TEST(FindDbfRecord, AnswersMinusOneForATableThatCannotBeRead)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("teilschlaege.dbf");
    // With no file at all yet, the answer is -1.
    EXPECT_EQ(FindDbfRecord(path, 0, 0), -1);

    // A hundred records, with the only 7 in the last. Cutting the file to half its size removes
    // that record, and the lookup must answer -1 for the damaged table.
    std::vector<std::vector<std::string>> rows(100, {"1"});
    rows.back() = {"7"};
    ASSERT_TRUE(WriteTable(path, {{"TS_ID", FTInteger, 10}}, rows));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    EXPECT_EQ(FindDbfRecord(path, 0, 7), -1);
}

// GDAL measures the same files on its own; where it is installed its areas
// must truncate to ours. Not a dependency of the build: skipped without it.
TEST(ShapeArea, AgreesWithGdal)
{
    // ogrinfo is looked up on PATH; without it the test is skipped rather than failed.
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    if (ogrinfo.isEmpty())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const QTemporaryDir dir;
    const QString path = WriteAreaCases(dir);

    QProcess process;
    // A single SQL query over the layer named after the file, reporting each record's area as a
    // field named area.
    process.start(ogrinfo, {"-q", "-sql", "SELECT OGR_GEOM_AREA AS area FROM flaechen", path});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QList<double> gdal;
    // Each record prints a line such as area (Real) = 12345.67. The capture also takes signs and
    // exponents, and the matches arrive in record order.
    const QRegularExpression line(R"(area \(Real\) = ([0-9.eE+-]+))");
    for (auto it = line.globalMatch(output); it.hasNext();)
        gdal.append(it.next().captured(1).toDouble());

    // One area per case is required; otherwise the whole output is shown.
    ASSERT_EQ(gdal.size(), static_cast<qsizetype>(AreaCases().size())) << output.toStdString();
    for (int i = 0; i < gdal.size(); ++i) {
        // GDAL's area must truncate to the stored value, and ShapeArea must lie within a
        // thousandth of a square metre of GDAL's area.
        EXPECT_EQ(SquareMetresToHectareFixed(gdal[i]), AreaCases()[i].hectareFixed) << AreaCases()[i].what;
        EXPECT_NEAR(*ShapeArea(path, i), gdal[i], 1e-3) << AreaCases()[i].what;
    }
}
