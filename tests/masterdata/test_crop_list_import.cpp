// The crop list import without a window: reading the file, the crop list
// mark, the letters of Windows-1252 and UTF-8 files, and that a file which
// cannot become the crop list leaves the crop table as it was.

#include "masterdata/core/CropListImport.h"

#include "core/data/DBFunc.h"
#include "core/services/DllFunc.h"

#include "masterdata_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QByteArray kHeader = "Nr;Code;Name;von;bis;N;P2O5;K2O;MgO;S;CaO;Typ;Gruppe\r\n";

// A crop list of `count` rows in the table's column order, Windows-1252.
QByteArray CropFile(int count)
{
    QByteArray bytes = kHeader;
    for (int i = 1; i <= count; ++i) {
        QByteArray name = "Kultur " + QByteArray::number(i);
        if (i == 2)
            name = "Gem\xFCse";   // ü in Windows-1252
        if (i == 3)
            name = "Caf\xE9 Stra\xDF" "e"; // é and ß
        bytes += QByteArray::number(i) + ";" + QByteArray::number(1000 - i) + ";" + name
            + ";2020;2030;" + QByteArray::number(100 + i) + ",5;60;80;15;10;-20;AL;Gr\xFCnland\r\n";
    }
    return bytes;
}

class CropImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetupQuery(crops, source, box.db(), {.table = QStringLiteral("kultur"), .keyFields = QStringLiteral("idKultur"), .sortOrder = QStringLiteral("KultCode")});
        RunSql(crops, GetSql(QStringLiteral("KULT")), true);
        before = box.dump(QStringLiteral("kultur"));
        sequenceBefore = box.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'kultur'"));
    }

    int import(const QByteArray &bytes, const CropImportProgress &progress = {})
    {
        return ReplaceCropList(crops, ReadCropListFile(bytes), GetSql(QStringLiteral("DELDAT"), QStringLiteral("kultur")),
                               GetSql(QStringLiteral("KULT")), progress);
    }

    void expectUnchanged()
    {
        EXPECT_EQ(box.dump(QStringLiteral("kultur")), before);
        EXPECT_EQ(box.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'kultur'")), sequenceBefore);
        // The editor's list shows the crops the database holds.
        EXPECT_EQ(crops.recordCount(), 18);
    }

    mdtest::Sandbox box;
    Dataset crops;
    DataSource source;
    QString before;
    QVariant sequenceBefore;
};

TEST(CropCsv, SplitsQuotedCellsLineBreaksAndLineEnds)
{
    const QList<CsvRow> rows = SplitCsv("a;\"b;c\";\"x\"\"y\"\r\n1;\"two\nlines\";\r\nlast;\"\"\n");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].cells, (QList<QByteArray>{"a", "b;c", "x\"y"}));
    EXPECT_EQ(rows[1].cells, (QList<QByteArray>{"1", "two\nlines", ""}));
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[2].cells, (QList<QByteArray>{"last", ""}));
    EXPECT_EQ(rows[2].line, 4);
    // No "\r" stays in the last cell of a CR LF line; a final line without a
    // line break is a row.
    EXPECT_EQ(SplitCsv("h\r\n1;x\r\n2;y").size(), 3);
    EXPECT_EQ(SplitCsv("h\r\n1;x\r\n").at(1).cells.at(1), QByteArray("x"));
}

// A quote still open at the end would swallow every line after it into one
// cell: the file is broken, named by the line where the quote opened.
TEST(CropCsv, AQuoteNeverClosedBreaksTheFileAtTheLineItOpened)
{
    struct Case {
        QByteArray file;
        int line; // 0: the file is sound
    };
    const Case cases[] = {
        {"Nr;Code;Name\r\n1;115;\"Weizen\r\n2;116;Roggen\r\n3;117;Gerste\r\n", 2},
        {"Nr;Code;Name\r\n1;115;\"Winter\r\nweizen\";x\r\n2;116;\"Roggen;117\r\n", 4}, // the first closes on line 3
        {"Nr;Code;Name\r\n1;115;\"", 2},
        {"Nr;Code;Name\r\n1;115;Wei\"zen\r\n2;116;\"Rog\"\"gen\"\r\n", 0}, // a quote inside a cell opens nothing
    };
    for (const Case &c : cases) {
        try {
            const CropListFile file = ReadCropListFile(c.file);
            EXPECT_EQ(c.line, 0) << c.file.constData();
            EXPECT_EQ(file.rowCount(), 2);
            EXPECT_EQ(file.cell(1, 2), QByteArrayView("Rog\"gen"));
        } catch (const CropListError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Zeile %1 ").arg(c.line))) << e.message().toStdString();
            EXPECT_THROW(SplitCsv(c.file), CropListError);
        }
    }
}

TEST(CropCsv, TheFirstDataCellMarksACropList)
{
    struct Case {
        const char *file;
        bool isCropList;
    };
    const Case cases[] = {
        {"Nr;Code\r\n", false},                 // header only
        {"Nr;Code\r\n 1;115\r\n", false},       // leading blank
        {"Nr;Code\r\n1.0;115\r\n", false},
        {"Nr;Code\r\n2;115\r\n1;116\r\n", false},
        {"", false},
        {"Nr;Code\r\n1;115\r\n", true},
        {"Nr;Code\r\n\"1\";115\r\n", true},     // quoted the CSV way
        {"Nr;Code\r\n\r\n;;\r\n1;115\r\n", true}, // empty lines hold no crop
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadCropListFile(c.file).isCropList, c.isCropList) << c.file;
}

TEST_F(CropImport, GoodFileReplacesTheCropsWithKeysFromOneInFileOrder)
{
    ASSERT_EQ(import(CropFile(120)), 120);

    EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM kultur")).toLongLong(), 120);
    const QList<QVariantList> keys = box.query(QStringLiteral("SELECT idKultur, KultCode FROM kultur ORDER BY idKultur"));
    ASSERT_EQ(keys.size(), 120);
    EXPECT_EQ(keys.first(), (QVariantList{qint64(1), QStringLiteral("999")}));
    EXPECT_EQ(keys.last(), (QVariantList{qint64(120), QStringLiteral("880")}));

    // Umlauts of a Windows-1252 file written out, other letters decoded,
    // numbers with the decimal comma.
    const QList<QVariantList> third = box.query(QStringLiteral(
        "SELECT KultName, GVJahr, N, CaO, KTyp, KGrs FROM kultur WHERE idKultur = 3"));
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0], (QVariantList{QStringLiteral("Café Strasse"), QStringLiteral("2020"), 103.5, -20.0,
                                      QStringLiteral("AL"), QStringLiteral("Gruenland")}));
    EXPECT_EQ(box.value(QStringLiteral("SELECT KultName FROM kultur WHERE idKultur = 2")).toString(),
              QStringLiteral("Gemuese"));

    // The list is the new one, on its first crop by code.
    EXPECT_EQ(crops.recordCount(), 120);
    EXPECT_EQ(crops.fieldByName(QStringLiteral("KultCode")).asString(), QStringLiteral("880"));
}

TEST_F(CropImport, Utf8FileKeepsItsLetters)
{
    import(kHeader + "1;115;Gemüse Café;2020;2030;1;2;3;4;5;6;AL;Grünland\n");
    EXPECT_EQ(box.value(QStringLiteral("SELECT KultName || '|' || KGrs FROM kultur")).toString(),
              QStringLiteral("Gemüse Café|Grünland"));
}

// Each line is read in the encoding it has: a Windows-1252 byte in one line
// (its umlauts written out) leaves the UTF-8 letters of every other line as
// they are, and bytes of a Windows-1252 line that happen to form a UTF-8
// letter ("ß²" is DF B2) are read as Windows-1252 like the rest of their line.
TEST_F(CropImport, EachLineIsReadInTheEncodingItHas)
{
    struct Case {
        QByteArray lines;
        QString stored;
    };
    const Case cases[] = {
        {"1;115;M\xC3\xB6hre;2020;2030\r\n2;116;Gem\xFCse;2020;2030\r\n3;117;Wei\xC3\x9Fkohl;2020;2030\r\n",
         QStringLiteral("Möhre|Gemuese|Weißkohl")},
        {"1;115;Ma\xDF\xB2;2020;2030;1;2;3;4;5;6;AL;Gr\xFCnland\r\n2;116;Ma\xC3\x9F\xC2\xB2;2020;2030\r\n",
         QStringLiteral("Mass²|Maß²")},
    };
    for (const Case &c : cases) {
        import(kHeader + c.lines);
        EXPECT_EQ(box.value(QStringLiteral("SELECT group_concat(KultName, '|') FROM kultur")).toString(), c.stored);
    }
}

// A NUL byte is no part of a crop list's text (a file saved as UTF-16 is
// full of them): refused with its line and column, nothing changed.
TEST_F(CropImport, ANulByteInACellIsRefusedWithItsLineAndColumn)
{
    try {
        import(kHeader + "1;115;Weizen;2020;2030\r\n2;116;Rog" + QByteArray(1, '\0') + "gen;2020;2030\r\n");
        ADD_FAILURE() << "no error";
    } catch (const CropListError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Zeile 3, Spalte 3 der Datei"))) << e.message().toStdString();
    }
    expectUnchanged();
}

TEST_F(CropImport, ShortRowsGetEmptyValuesAndColumnsBeyondTheFileNone)
{
    // The longest row ends with S; CaO, KTyp and KGrs get no value. The
    // second row stops after the name: its years are empty texts, its
    // needs no numbers. The trailing ";" of the first row is no column.
    import("Nr;Code;Name\n1;115;Weizen;2020;2030;200;60;50;20;10;\n2;116;Roggen\n");
    const QList<QVariantList> rows = box.query(QStringLiteral(
        "SELECT GVJahr, N, S, CaO, KTyp FROM kultur ORDER BY idKultur"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("2020"), 200.0, 10.0, QVariant(), QVariant()}));
    EXPECT_EQ(rows[1], (QVariantList{QStringLiteral(""), QVariant(), QVariant(), QVariant(), QVariant()}));
}

TEST_F(CropImport, RejectedOrBrokenFileLeavesTheCropsAsTheyWere)
{
    // A letter in a need value in row 60, and a value beyond the last column.
    QByteArray letter = CropFile(120);
    letter.replace("940;Kultur 60;2020;2030;160,5", "940;Kultur 60;2020;2030;hoch");
    const QByteArray extra = kHeader + "1;115;Weizen;2020;2030;1;2;3;4;5;6;AL;Getreide;zuviel\n";

    for (const QByteArray &file : {letter, extra}) {
        try {
            import(file);
            ADD_FAILURE() << "no error";
        } catch (const CropListError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Zeile"))) << e.message().toStdString();
        }
        expectUnchanged();
    }
    // A file without the crop list mark is never imported (the window
    // warns); the check comes before anything is deleted.
    EXPECT_FALSE(ReadCropListFile("Nr;Code\r\n2;115\r\n").isCropList);
}

// The progress rises to its end; a progress that throws (the user cancelled)
// while the file is checked or the crops are written leaves the crops as
// they were.
TEST_F(CropImport, ProgressRisesToTheEndAndAStopBeforeTheCommitChangesNothing)
{
    struct Stop {};
    for (const double at : {0.1, 0.6}) {
        SCOPED_TRACE(at);
        EXPECT_THROW(import(CropFile(3000), [at](qint64 done, qint64 total) {
                         if (done >= qint64(double(total) * at))
                             throw Stop();
                     }),
                     Stop);
        expectUnchanged();
    }

    std::vector<std::pair<qint64, qint64>> steps;
    ASSERT_EQ(import(CropFile(3000), [&steps](qint64 done, qint64 total) { steps.emplace_back(done, total); }), 3000);
    ASSERT_FALSE(steps.empty());
    EXPECT_LE(steps.size(), 1001u);
    EXPECT_EQ(steps.front().first, 0);
    EXPECT_EQ(steps.back().first, steps.back().second);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM kultur")).toLongLong(), 3000);
}

TEST_F(CropImport, DatabaseErrorHalfWayRollsEverythingBack)
{
    box.exec(QStringLiteral("CREATE TRIGGER no_boom BEFORE INSERT ON kultur WHEN NEW.KultName = 'Kultur 60' "
                            "BEGIN SELECT RAISE(ABORT, 'kaputt'); END;"));
    EXPECT_THROW(import(CropFile(120)), DatabaseError);
    expectUnchanged();
    // The connection is usable afterwards: a good file goes in.
    box.exec(QStringLiteral("DROP TRIGGER no_boom"));
    EXPECT_EQ(import(CropFile(5)), 5);
    EXPECT_EQ(box.value(QStringLiteral("SELECT MAX(idKultur) FROM kultur")).toLongLong(), 5);
}

} // namespace

// The NUL found where it stands: in the header, in a quoted cell after its
// own line breaks, in a file saved as UTF-16. Nothing changes.
TEST_F(CropImport, ANulByteIsToldWhereItStandsAlsoInQuotedAndHeaderCells)
{
    struct Case {
        QByteArray file;
        const char *where;
    };
    const Case cases[] = {
        {QByteArray("Nr;Co\0de\r\n1;115;Weizen\r\n", 24), "Zeile 1, Spalte 2 "},
        {kHeader + QByteArray("1;115;Weizen\r\n2;116;\"Rog\r\ng\ne\0n\";2020\r\n", 39), "Zeile 5, Spalte 3 "},
        {QByteArray("\xFF\xFEN\0r\0;\0\r\0\n\0", 10), "Zeile 1, Spalte 1 "},
    };
    for (const Case &c : cases) {
        try {
            import(c.file);
            ADD_FAILURE() << "no error: " << c.where;
        } catch (const CropListError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.where))) << e.message().toStdString();
        }
        expectUnchanged();
    }
}
