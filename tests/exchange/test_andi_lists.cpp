// The files the conversion run writes from the transfer table: the text
// file byte for byte, which files each choice of the window gives, locked
// targets, and each workbook read back cell by cell.

#include "core/data/DBFunc.h"
#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "core/services/os/FileServices.h"
#include "core/services/FormatSettings.h"
#include "core/services/ScratchFiles.h"
#include "core/services/os/OsFolders.h"
#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiLists.h"
#include "exchange/core/AndiSheet.h"

#include "exchange_fixture.h"
#include "killed_run.h"
#include "scoped_settings.h"
#include "write_failure.h"
#include "xlsx_reader.h"
#include "core/services/Utf8.h"

#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Converts to std::string so that gtest prints a readable value when a comparison fails.
std::string str(const QString &text) { return text.toStdString(); }

const QString kR15 = S("276031234567890");

// A transfer table with the rows a test names (column -> SQL literal), read
// through the transfer dataset as the window holds it after an import.
class ListFixture {
public:
    // The output folder is made first, because the export functions do not make missing folders.
    ListFixture()
    {
        QDir().mkpath(output());
        query_ = NewQuery(nullptr, S("uqAndi"));
        source_ = NewDataSource(nullptr, S("udsAndi"));
        // The query reads t_andi from the sandbox database, the table that add() fills.
        SetupQuery(*query_, *source_, sandbox.db(), {.table = S("t_andi")});
    }
    // Releases the query and its data source together.
    ~ListFixture() { FreeQuery(query_, source_); }

    // Values are SQL literals as given by the caller, so text must come quoted and with any quote
    // doubled. The map keeps columns and values paired, and their order does not matter.
    void add(const std::map<QString, QString> &row)
    {
        QStringList columns;
        QStringList values;
        for (const auto &[column, value] : row) {
            columns << column;
            values << value;
        }
        // Only the named columns are set; every other column of the row stays NULL.
        sandbox.exec(S("INSERT INTO t_andi (%1) VALUES (%2)").arg(columns.join(','), values.join(',')));
    }
    Dataset &rows()
    {
        // Reopened on every call, so rows added after an earlier call are seen as well.
        OpenImportedRows(*query_);
        return *query_;
    }
    QString output() const { return sandbox.path(S("aus")); }
    QString file(const QString &name) const { return QDir(output()).filePath(name); }
    QStringList files() const { return QDir(output()).entryList(QDir::Files, QDir::Name); }

    // Holds the database, the program folder and the output folder; it is declared before
    // `messages` and `point`.
    xtest::Sandbox sandbox;
    // Collects what the code under test reports, so a test can demand silence or one exact
    // message.
    MessageRecorder messages;
    // The run's number texts.
    DecimalSeparatorGuard point{QLatin1Char('.')};

private:
    // Made in the constructor and freed in the destructor through FreeQuery.
    Dataset *query_ = nullptr;
    DataSource *source_ = nullptr;
};

// As in the other test file, "<missing>" tells a file that was never written apart from an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Expects exactly one sheet; when reading fails, value(0) yields an empty sheet so that the later
// checks fail instead of crashing.
XlsxSheet readOnlySheet(const QString &path)
{
    const XlsxBook book = ReadXlsx(path);
    EXPECT_TRUE(book.ok) << str(book.error);
    EXPECT_EQ(book.sheets.size(), 1);
    return book.sheets.value(0);
}

// ------------------------------------------------------------- the text file

TEST(AndiCsv, WritesEveryValueAsItStandsInImportOrder)
{
    ListFixture f;
    // The second row sets Flik but not the size columns, so the two lines differ in which columns
    // are empty.
    f.add({{"SchlagNr", "'2'"}, {"SchlagName", "'Am Weg; hinten'"}, {"Code", "'052'"}, {"TSchlagGr", "4.5"},
           {"SchlagGrDiff", "0.0345"}, {"SchlagGr", "2"}});
    f.add({{"SchlagNr", "'10'"}, {"SchlagName", "'Zwei\nZeilen'"}, {"Flik", "'DETNHB0912340001'"}});
    Dataset &rows = f.rows();
    // The file is written in import order, by idAndi: the row with "2" comes before the row with
    // "10".
    ASSERT_TRUE(ExportAndiCsv(rows, f.file(S("a.csv"))));

    // The header repeats the dataset's field names, each followed by ";", including the last.
    QByteArray header;
    for (const QString &name : rows.fieldNames())
        header += name.toUtf8() + ';';
    // 41 columns: key, then the row's values; nothing between the separators
    // of a missing value, the decimal mark of the run; quotes only around a
    // value holding the separator or a line break, which would else shift
    // the line's columns or break it in two.
    QByteArray first = "1;;;2;\"Am Weg; hinten\";052;";
    // Tracing the first row through its 41 columns: idAndi 1, LfdNr and Flik empty, SchlagNr 2,
    // the quoted name, Code 052, 20 empty columns, TSchlagGr 4.5 in the 27th, 9 empty, SchlagGr 2
    // in the 37th, one empty, SchlagGrDiff 0.0345 in the 39th, and two empty. Each line ends with
    // CRLF.
    first += QByteArray(20, ';') + "4.5;" + QByteArray(9, ';') + "2;;0.0345;;;\r\n";
    // The name with a line break is quoted and keeps its bare LF inside the quotes; 5 plus 36
    // separators again make 41 columns.
    QByteArray second = "2;;DETNHB0912340001;10;\"Zwei\nZeilen\";" + QByteArray(36, ';') + "\r\n";
    EXPECT_EQ(readAll(f.file(S("a.csv"))), header + "\r\n" + first + second);

    // The workbook export orders the dataset by field number, as text.
    ExportAndiXlsx(rows, f.file(S("a.xlsx")));
    // ExportAndiXlsx has left the dataset ordered by SchlagNr as text, and ExportAndiCsv writes in
    // whatever order the dataset is in, so "10" now comes first.
    ExportAndiCsv(rows, f.file(S("b.csv")));
    EXPECT_EQ(readAll(f.file(S("b.csv"))), header + "\r\n" + second + first);
    // Neither export reported anything.
    EXPECT_TRUE(f.messages.isEmpty());
}

// The lines of a text file as a spreadsheet program reads them: Python's
// csv reader with ";" between cells. Empty when Python is not there.
std::optional<QList<QStringList>> readAsSpreadsheet(const QString &path)
{
    // Returns nullopt rather than failing, so that the caller can skip the test on a machine
    // without Python.
    const QString python = QStandardPaths::findExecutable(S("python3"));
    if (python.isEmpty())
        return std::nullopt;
    QProcess process;
    // newline='' lets Python's csv reader see line breaks inside quoted cells itself, which is
    // what tells a quoted break from the end of a line.
    process.start(python, {S("-c"), S("import csv, json, sys\n"
                                      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                      "    json.dump(list(csv.reader(f, delimiter=';')), sys.stdout)\n"),
                           path});
    // Waits up to a minute; a timeout is reported, but parsing still goes ahead on whatever output
    // there is.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QList<QStringList> lines;
    // Each JSON array is one line; each string inside it is a cell.
    for (const QJsonValue &line : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : line.toArray())
            cells << cell.toString();
        lines << cells;
    }
    return lines;
}

TEST(AndiCsv, ASpreadsheetReadsEveryValueBackIntoItsOwnCell)
{
    // Each name is a hard case for quoting: the separator, CRLF, a lone LF, a lone CR, embedded
    // quotes, a lone quote, a lone separator, a non-ASCII letter and the empty text.
    const char *const names[] = {"Am Weg; hinten", "Zwei\r\nZeilen", "Nur\nLF", "Nur\rCR", "Der \"Lange\"",
                                 "\"", ";", "Wiesenstück", ""};
    ListFixture f;
    // The name becomes an SQL literal by doubling any single quote inside it.
    for (const char *name : names)
        f.add({{"SchlagName", QLatin1Char('\'') + S(name).replace(S("'"), S("''")) + QLatin1Char('\'')},
               {"Verwend", S("'a;b\"c'")},
               {"TSchlagGr", S("1.5")}});
    Dataset &rows = f.rows();
    ASSERT_TRUE(ExportAndiCsv(rows, f.file(S("a.csv"))));

    const std::optional<QList<QStringList>> lines = readAsSpreadsheet(f.file(S("a.csv")));
    // Without Python the test is skipped, not failed.
    if (!lines)
        GTEST_SKIP() << "python3 is not installed";
    const QStringList columns = rows.fieldNames();
    // Every line ends with ";", so the reader sees one empty cell more.
    ASSERT_EQ(lines->size(), 1 + std::ssize(names));
    // The header line reads back as the field names plus the empty cell after the last ";".
    EXPECT_EQ(lines->at(0), columns + QStringList{QString()});
    for (qsizetype r = 0; r < std::ssize(names); ++r) {
        const QStringList &cells = lines->at(r + 1);
        // Every line has exactly one cell per column plus the trailing one, so no value shifted
        // the columns.
        ASSERT_EQ(cells.size(), columns.size() + 1) << names[r];
        EXPECT_EQ(cells[columns.indexOf(S("SchlagName"))], S(names[r]));
        EXPECT_EQ(cells[columns.indexOf(S("Verwend"))], S("a;b\"c"));
        EXPECT_EQ(cells[columns.indexOf(S("TSchlagGr"))], S("1.5"));
        // idAndi numbers the rows in insertion order, starting at 1.
        EXPECT_EQ(cells[columns.indexOf(S("idAndi"))], QString::number(r + 1));
    }
}

TEST(AndiCsv, ATextFileThatMeetsAFullDiskIsNotWrittenAndThePreviousOneStays)
{
    // Less than a write buffer holds, so the failure shows only when the
    // buffer is flushed; the write runs in a child whose files hold 1 KiB.
    ListFixture f;
    // 20 rows with a long name give well over 1 KiB, yet less than a write buffer.
    for (int n = 1; n <= 20; ++n)
        f.add({{"SchlagNr", QStringLiteral("'%1'").arg(n)}, {"SchlagName", "'Am langen Weg hinter dem Hof'"},
               {"TSchlagGr", "4.5"}});
    Dataset &rows = f.rows();
    const QString path = f.file(S("1234567890_2021.csv"));
    // The earlier list must survive the failed write unchanged.
    xtest::writeFile(path, "die vorige Liste");

    // The export runs in a child process whose files may hold at most 1024 bytes; the child
    // reports 0 for success or 1 with the error text.
    const ChildOutcome outcome = RunWithFileSizeLimit(1024, [&] {
        try {
            ExportAndiCsv(rows, path);
            return std::pair<int, QString>(0, QString());
        } catch (const ExchangeError &error) {
            return std::pair<int, QString>(1, QString::fromUtf8(error.what()));
        }
    });

    // Code 1 means ExportAndiCsv threw, as it must when the flush fails.
    EXPECT_EQ(outcome.code, 1) << "reported success";
    EXPECT_TRUE(outcome.text.startsWith(S("Die Datei %1 konnte nicht geschrieben werden.").arg(path)))
        << str(outcome.text);
    EXPECT_TRUE(outcome.text.contains(S("überschreitet die erlaubte Größe"))) << str(outcome.text);
    // The earlier content is still there, so the export writes elsewhere first and replaces the
    // target only on success.
    EXPECT_EQ(readAll(path), QByteArray("die vorige Liste"));
    // Hidden files are listed as well: no scratch file is left behind beside the target.
    EXPECT_EQ(QDir(f.output()).entryList(QDir::Files | QDir::Hidden), QStringList{S("1234567890_2021.csv")});
}

TEST(AndiCsv, AnEmptyTableGivesTheHeaderLineOnly)
{
    ListFixture f;
    Dataset &rows = f.rows();
    ASSERT_TRUE(ExportAndiCsv(rows, f.file(S("a.csv"))));
    const QByteArray bytes = readAll(f.file(S("a.csv")));
    // The header's first columns and its last column, each followed by ";".
    EXPECT_TRUE(bytes.startsWith("idAndi;LfdNr;Flik;SchlagNr;")) << bytes.constData();
    EXPECT_TRUE(bytes.endsWith(";TSchlagGrGrafik;\r\n")) << bytes.constData();
    // With no rows, the one line break is the header's CRLF.
    EXPECT_EQ(bytes.count('\n'), 1);
}

// ------------------------------------------------------------- the run's choices

struct Conversion {
    QString stem;
    int paper;
    int orientation;
    bool operator==(const Conversion &) const = default;
};

TEST(AndiListRun, WritesTheFilesTheChoicesNameAndNothingElse)
{
    using Format = AndiListChoices::Format;
    // `items` holds four bools, one per list. The cases show that the first adds the plan to the
    // transfer table, the second gives the plan alone, and the last two give the grazing and the
    // riparian workbook.
    struct Case {
        const char *name;
        Format format;
        std::array<bool, 4> items;
        bool pdf;
        bool pdfAvailable;
        QStringList files;
        QStringList pdfs; // stem name and paper
    } const cases[] = {
        {"xlsx alone", Format::Xlsx, {}, false, true, {"1234567890_2024.xlsx"}, {}},
        {"csv ignores the lists and pdf", Format::Csv, {true, true, true, true}, true, true,
         {"1234567890_2024.csv"}, {}},
        {"with plan and pdf", Format::Xlsx, {true, false, false, false}, true, true,
         {"1234567890_2024.xlsx", "1234567890_2024_PLAN2025.xlsx"},
         {"1234567890_2024 8", "1234567890_2024_PLAN2025 9"}},
        {"only the plan", Format::Xlsx, {false, true, false, false}, true, true,
         {"1234567890_2024_PLAN2025.xlsx"}, {"1234567890_2024_PLAN2025 9"}},
        {"grazing and riparian", Format::Xlsx, {false, false, true, true}, false, true,
         {"1234567890_2024.xlsx", "1234567890_GRS_2024.xlsx", "1234567890_Weide_2024.xlsx"}, {}},
        {"pdf without a converter", Format::Xlsx, {true, false, false, false}, true, false,
         {"1234567890_2024.xlsx", "1234567890_2024_PLAN2025.xlsx"}, {}},
    };
    // SCOPED_TRACE tags every failure with the case's name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.add({{"SchlagNr", "'1'"}, {"Code", "'451'"}, {"KGrs", "'451 GL'"}, {"Flik", "'DETNHB0912340001'"},
               {"TSchlagName", "'A'"}, {"TSchlagGr", "1.5"}});
        QStringList pdfs;
        // The converter is replaced: it reports whether it is there and records each pdf it is
        // asked for, by file name and paper, instead of printing.
        const ScopedAndiPdfConverter converter({.available = [&c] { return c.pdfAvailable; },
                                                .convert = [&pdfs](const QString &stem, int paper, int orientation) {
                                                    EXPECT_EQ(orientation, kLandscape);
                                                    pdfs << QFileInfo(stem).fileName() + S(" ")
                                                                + QString::number(paper);
                                                }});
        QStringList opened;
        const ScopedAndiWorkbookOpener opener(
            {.available = [] { return true; }, .open = [&opened](const QString &path) { opened << path; }});
        AndiListRun run{.year = 2024,
                        .regNr15 = kR15,
                        .outputFolder = f.output(),
                        .applicantName = S("Erika Muster"),
                        .programFolder = f.sandbox.programFolder(),
                        .choices = {.format = c.format, .pdf = c.pdf, .items = c.items}};
        // The run's return value is not needed here; the files, the pdfs and the openings are
        // checked instead.
        WriteAndiListFiles(f.rows(), run);

        // Exactly these files and nothing else, in name order; "pdf without a converter" still
        // writes both workbooks.
        EXPECT_EQ(f.files(), c.files);
        // The paper numbers are passed through as the run chooses them, and every pdf is asked for
        // in landscape.
        EXPECT_EQ(pdfs, c.pdfs);
        // The riparian form is shown where a spreadsheet program can show it.
        const bool shows = c.format == Format::Xlsx && c.items[AndiListChoices::Riparian];
        // Only the riparian workbook is opened, and only when it was written as xlsx.
        EXPECT_EQ(opened, shows ? QStringList{f.file(S("1234567890_GRS_2024.xlsx"))} : QStringList{});
        EXPECT_TRUE(f.messages.isEmpty()) << str(f.messages.errors());
    }
}

TEST(AndiListRun, ALockedFileIsSkippedAndTheRunGoesOn)
{
    ListFixture f;
    f.add({{"SchlagNr", "'1'"}, {"TSchlagName", "'A'"}});
    const QString transfer = f.file(S("1234567890_2024.xlsx"));
    // An old workbook stands at the target.
    xtest::writeFile(transfer, "alt");
    // The mark an office leaves beside a file it has open.
    xtest::writeFile(f.file(S(".~lock.1234567890_2024.xlsx#")), "");

    // The plan item is chosen, so the transfer table and the plan are due.
    WriteAndiListFiles(f.rows(), {.year = 2024,
                                  .regNr15 = kR15,
                                  .outputFolder = f.output(),
                                  .applicantName = {},
                                  .programFolder = {},
                                  .choices = {.items = {true, false, false, false}}});

    // The locked workbook keeps its old bytes.
    EXPECT_EQ(readAll(transfer), "alt");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages.at(0).kind, MessageKind::Error);
    // One error message names the locked file.
    EXPECT_EQ(str(f.messages.at(0).text), str(S("Datei ") + transfer + S(" gesperrt!")));
    // The plan is written all the same: a lock skips only its own file.
    EXPECT_TRUE(QFileInfo::exists(f.file(S("1234567890_2024_PLAN2025.xlsx"))));
}

TEST(AndiListRun, ALockedWorkbookIsNotPrintedAndAFailingStepStopsNoOther)
{
    // The transfer table is locked: its pdf is not printed from the old
    // workbook, and the outcome names both.
    {
        ListFixture f;
        f.add({{"SchlagNr", "'1'"}, {"TSchlagName", "'A'"}});
        const QString transfer = f.file(S("1234567890_2024.xlsx"));
        xtest::writeFile(transfer, "alt");
        xtest::writeFile(f.file(S(".~lock.1234567890_2024.xlsx#")), "");
        QStringList pdfs;
        const ScopedAndiPdfConverter converter(
            {.available = [] { return true; },
             .convert = [&pdfs](const QString &stem, int, int) { pdfs << QFileInfo(stem).fileName(); }});

        // The returned outcome lists what was locked and what was written.
        const AndiListOutcome outcome = WriteAndiListFiles(f.rows(), {.year = 2024,
                                                                      .regNr15 = kR15,
                                                                      .outputFolder = f.output(),
                                                                      .applicantName = {},
                                                                      .programFolder = {},
                                                                      .choices = {.pdf = true,
                                                                                  .items = {true, false, false, false}}});

        // Only the plan is printed: the transfer table's pdf would come from the old, locked
        // workbook.
        EXPECT_EQ(pdfs, QStringList{S("1234567890_2024_PLAN2025")});
        // The locked workbook and the pdf that was not printed from it are both named, workbook
        // first.
        EXPECT_EQ(outcome.locked, QStringList({transfer, f.file(S("1234567890_2024.pdf"))}));
        // The plan's workbook and pdf were written, in that order.
        EXPECT_EQ(outcome.written,
                  QStringList({f.file(S("1234567890_2024_PLAN2025.xlsx")), f.file(S("1234567890_2024_PLAN2025.pdf"))}));
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(str(f.messages.at(0).text), str(S("Datei ") + transfer + S(" gesperrt!")));
        EXPECT_EQ(readAll(transfer), "alt");
    }
    // The first pdf fails: every other list and pdf is still written, and
    // the run ends naming the failure.
    {
        ListFixture f;
        f.add({{"SchlagNr", "'1'"}, {"TSchlagName", "'A'"}});
        QStringList pdfs;
        const ScopedAndiPdfConverter converter({.available = [] { return true; },
                                                .convert = [&pdfs](const QString &stem, int, int) {
                                                    // The stem is the path without extension, so only
                                                    // the transfer table's pdf ends in "_2024" and
                                                    // fails.
                                                    if (stem.endsWith(S("_2024")))
                                                        throw ExchangeError(S("Kein Drucker für ") + stem);
                                                    pdfs << QFileInfo(stem).fileName();
                                                }});
        // The opener is reported as absent, so the riparian form is not shown during the test.
        const ScopedAndiWorkbookOpener opener({.available = [] { return false; }, .open = {}});
        try {
            // With grazing and riparian chosen too, all four workbooks are due.
            WriteAndiListFiles(f.rows(), {.year = 2024,
                                          .regNr15 = kR15,
                                          .outputFolder = f.output(),
                                          .applicantName = {},
                                          .programFolder = {},
                                          .choices = {.pdf = true, .items = {true, false, true, true}}});
            // The run must end with the failure instead of returning.
            ADD_FAILURE() << "no failure reported";
        } catch (const ExchangeError &error) {
            const QString text = QString::fromStdString(error.what());
            EXPECT_TRUE(text.contains(S("Kein Drucker für ") + f.file(S("1234567890_2024")))) << error.what();
        }
        // The plan is still printed after the failed transfer pdf; the grazing and riparian
        // workbooks get no pdf.
        EXPECT_EQ(pdfs, QStringList{S("1234567890_2024_PLAN2025")});
        // All four workbooks exist, and no pdf file, since the converter here only records.
        EXPECT_EQ(f.files(), QStringList({"1234567890_2024.xlsx", "1234567890_2024_PLAN2025.xlsx",
                                          "1234567890_GRS_2024.xlsx", "1234567890_Weide_2024.xlsx"}));
    }
}

TEST(AndiListRun, CutsATextLongerThanACellHoldsAndSaysSoOnce)
{
    ListFixture f;
    // 40,000 characters, beyond what one cell can hold.
    const QString longName(40000, u'x');
    // The Flik is too long as well, so more than one cell is cut, yet only one message follows.
    f.add({{"SchlagNr", "'1'"}, {"SchlagName", "'" + longName + "'"}, {"Code", "'451'"}, {"KGrs", "'451 GL'"},
           {"Flik", "'DETNHB" + QString(40000, u'1') + "'"}, {"TSchlagName", "'A'"}, {"TSchlagGr", "1.5"}});
    // The opener is reported as absent, so the riparian form is not opened.
    const ScopedAndiWorkbookOpener opener({.available = [] { return false; }, .open = {}});

    const AndiListOutcome outcome = WriteAndiListFiles(f.rows(), {.year = 2024,
                                                                  .regNr15 = kR15,
                                                                  .outputFolder = f.output(),
                                                                  .applicantName = S("Erika Muster"),
                                                                  .programFolder = {},
                                                                  .choices = {.items = {true, false, true, true}}});

    EXPECT_EQ(f.files(), QStringList({"1234567890_2024.xlsx", "1234567890_2024_PLAN2025.xlsx",
                                      "1234567890_GRS_2024.xlsx", "1234567890_Weide_2024.xlsx"}));
    // cutTexts counts the cut texts; only that it is positive is checked.
    EXPECT_GT(outcome.cutTexts, 0);
    // A single message for the whole run, however many cells were cut.
    ASSERT_EQ(f.messages.size(), 1) << str(f.messages.errors());
    EXPECT_EQ(f.messages.at(0).kind, MessageKind::Warning);
    EXPECT_TRUE(f.messages.at(0).text.contains(S("32767 Zeichen"))) << str(f.messages.at(0).text);
    const XlsxSheet plan = readOnlySheet(f.file(S("1234567890_2024_PLAN2025.xlsx")));
    // The plan's C4 holds SchlagName cut to exactly the limit.
    EXPECT_EQ(plan.cellText(S("C4")), longName.left(kMaxCellCharacters));
    const XlsxSheet grazing = readOnlySheet(f.file(S("1234567890_Weide_2024.xlsx")));
    // The grazing list's B4 holds the Flik cut to the limit.
    EXPECT_EQ(grazing.cellText(S("B4")).size(), kMaxCellCharacters);
}

TEST(CutToCellLimit, CutsAtTheLimitWithoutSplittingACharacter)
{
    // Two UTF-16 units for one character, so a cut made by units could split it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xBE"); // outside the basic plane: two UTF-16 units
    struct Case {
        QString text;
        QString expected;
        bool cut;
    } const cases[] = {
        {QString(kMaxCellCharacters, u'a'), QString(kMaxCellCharacters, u'a'), false},
        {QString(kMaxCellCharacters + 1, u'a'), QString(kMaxCellCharacters, u'a'), true},
        // 32,767 characters in 32,768 units: nothing to cut.
        {QString(kMaxCellCharacters - 1, u'a') + emoji, QString(kMaxCellCharacters - 1, u'a') + emoji, false},
        {QString(kMaxCellCharacters - 1, u'a') + emoji + emoji, QString(kMaxCellCharacters - 1, u'a') + emoji, true},
    };
    for (const Case &c : cases) {
        // `cut` starts as the opposite of the expected value, so the check below shows that
        // CutToCellLimit sets it in both directions.
        bool cut = !c.cut;
        // The limit counts characters, not UTF-16 units: a character made of two units is kept
        // whole or dropped whole, never split.
        EXPECT_EQ(CutToCellLimit(c.text, &cut), c.expected);
        EXPECT_EQ(cut, c.cut);
    }
}

TEST(AndiListRun, RemovesScratchWorkbooksOfKilledRunsAndNothingOfTheUsers)
{
    // Points the scratch files' journal at a home of the test's own, so no other run's records are
    // touched.
    const ScopedJournalHome home;
    ListFixture f;
    f.add({{"SchlagNr", "'1'"}, {"TSchlagName", "'A'"}});
    // Named as scratch files are, but the user's: a name is no proof.
    for (const char *name : {".1234567890_2024.xlsx.Ab12Cd", ".9876543210_2024.xlsx.Ab12Cd",
                             ".1234567890_2024.xlsx.backup"})
        xtest::writeFile(f.file(S(name)), "the user's");
    // A run killed while it wrote a workbook, and one still writing.
    ASSERT_EQ(RunKilledAfter(0, [&] {
                  // The child leaves its scratch file open and half written; RunKilledAfter then
                  // kills it.
                  ScratchFile &scratch = Abandoned<ScratchFile>(f.file(S("1234567890_2024.xlsx")));
                  // A short write throws, so the child ends for a reason other than the kill and
                  // the assertion fails.
                  if (::write(scratch.handle(), "half a workbook", 15) != 15)
                      throw std::runtime_error("write");
              }),
              Ended::Killed);
    // A scratch file still held open by this process, standing for a run that is still writing.
    const ScratchFile running(f.file(S("1234567890_GRS_2024.xlsx")));

    // Only the text file is chosen, so the run writes no workbook; it still removes abandoned
    // scratch files.
    WriteAndiListFiles(f.rows(), {.year = 2024,
                                  .regNr15 = kR15,
                                  .outputFolder = f.output(),
                                  .applicantName = {},
                                  .programFolder = {},
                                  .choices = {.format = AndiListChoices::Format::Csv}});

    // The killed run's scratch file is gone. The three user files that look like scratch files
    // stay, as does the running one, whose name only ScratchFile knows.
    EXPECT_EQ(QDir(f.output()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({".1234567890_2024.xlsx.Ab12Cd", ".1234567890_2024.xlsx.backup",
                           QFileInfo(running.path()).fileName(), ".9876543210_2024.xlsx.Ab12Cd",
                           "1234567890_2024.csv"}));
}

TEST(AndiListRun, OpensTheRiparianFormWithTheOfficeItFound)
{
    // An office on the search path and no desktop opener at all: the
    // workbook is opened by that office.
    const QTemporaryDir bin;
    // The script writes its arguments to a ".part" file and renames it, so the poll below never
    // reads a half-written record.
    const QString record = bin.filePath(S("opened.txt"));
    xtest::writeFile(bin.filePath(S("soffice")), "#!/bin/sh\necho \"$@\" > " + record.toUtf8() + ".part && /bin/mv "
                                                       + record.toUtf8() + ".part " + record.toUtf8() + "\n");
    QFile::setPermissions(bin.filePath(S("soffice")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // PATH holds only the script's folder, so no desktop opener can be found and the office is the
    // only way to open the workbook.
    const ScopedEnvironmentVariable path("PATH", QFile::encodeName(bin.path()));
    ListFixture f;
    f.add({{"SchlagNr", "'1'"}, {"TSchlagName", "'A'"}});

    // The plan alone and the riparian form; only the riparian form is opened.
    WriteAndiListFiles(f.rows(), {.year = 2024,
                                  .regNr15 = kR15,
                                  .outputFolder = f.output(),
                                  .applicantName = {},
                                  .programFolder = {},
                                  .choices = {.items = {false, true, false, true}}});

    // The office is started without being waited for; the test polls for up to 500 times 10 ms,
    // five seconds.
    for (int i = 0; i < 500 && !QFileInfo::exists(record); ++i)
        QThread::msleep(10);
    // The office was given the riparian workbook's full path as its argument.
    EXPECT_EQ(readAll(record).trimmed(), QFile::encodeName(f.file(S("1234567890_GRS_2024.xlsx"))));
    EXPECT_TRUE(f.messages.isEmpty()) << str(f.messages.errors());

    // Without an office nothing is opened, and nothing is said.
    QFile::remove(bin.filePath(S("soffice")));
    // The old record is removed, so a new one could come only from the second run.
    QFile::remove(record);
    WriteAndiListFiles(f.rows(), {.year = 2024,
                                  .regNr15 = kR15,
                                  .outputFolder = f.output(),
                                  .applicantName = {},
                                  .programFolder = {},
                                  .choices = {.items = {false, true, false, true}}});
    // A short wait gives a wrongly started opener the time to write its record.
    QThread::msleep(100);
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_TRUE(f.messages.isEmpty()) << str(f.messages.errors());
}

TEST(AndiListRun, AFolderThatIsGoneEndsTheRunWithItsReason)
{
    ListFixture f;
    Dataset &rows = f.rows();
    // The folder "fehlt" does not exist; both exports throw instead of making it.
    EXPECT_THROW(ExportAndiCsv(rows, f.file(S("fehlt/a.csv"))), ExchangeError);
    EXPECT_THROW(ExportAndiXlsx(rows, f.file(S("fehlt/a.xlsx"))), ExchangeError);
    // No file was left in the output folder.
    EXPECT_TRUE(f.files().isEmpty());
}

// ------------------------------------------------------------- the workbooks

bool framed(const XlsxCell &cell)
{
    // True only when all four borders are set.
    return cell.style.borderTop && cell.style.borderBottom && cell.style.borderLeft && cell.style.borderRight;
}

// The head values the list exports print in their first rows.
const AndiListHeader kHeader{.regNr = kR15, .applicantName = S("Erika Muster"), .applicationYear = 2024};

TEST(AndiXlsx, TransferTableHasItsColumnNamesAndTypedCells)
{
    ListFixture f;
    f.add({{"SchlagNr", "'2'"}, {"SchlagName", "'Wiesenstück'"}, {"TSchlagGr", "4.5"}});
    f.add({{"SchlagNr", "'10'"}, {"TSchlagGr", "0.0345"}});
    // Numbers must not take the decimal comma of a German desktop.
    const ScopedProcessLocale german("de_DE.UTF-8");
    // The German locale is in force for the process, so a number written through the locale would
    // use a comma.
    ASSERT_TRUE(ExportAndiXlsx(f.rows(), f.file(S("t.xlsx"))));

    const XlsxSheet sheet = readOnlySheet(f.file(S("t.xlsx")));
    EXPECT_EQ(str(sheet.cellText(S("A1"))), "idAndi");
    EXPECT_EQ(str(sheet.cellText(S("AO1"))), "TSchlagGrGrafik");
    // Ordered by field number as text: "10" before "2".
    EXPECT_EQ(str(sheet.cellText(S("D2"))), "10");
    // SchlagNr stays text: "10" is a text cell, not a number.
    EXPECT_EQ(sheet.cells.value(S("D2")).kind, XlsxCell::Text);
    EXPECT_EQ(sheet.cells.value(S("A2")).kind, XlsxCell::Number);
    // AA is the 27th column, TSchlagGr, written as a real number with a point.
    EXPECT_EQ(sheet.cells.value(S("AA2")).number, 0.0345);
    EXPECT_EQ(sheet.cells.value(S("AA3")).number, 4.5);
    EXPECT_EQ(str(sheet.cellText(S("E3"))), "Wiesenstück");
    // The missing SchlagName of the row with "10" writes no cell at all, not an empty one.
    EXPECT_FALSE(sheet.cells.contains(S("E2"))) << "a missing value is no cell";
    // Header and two data rows.
    EXPECT_EQ(sheet.lastRow(), 3);

    ListFixture empty;
    ASSERT_TRUE(ExportAndiXlsx(empty.rows(), empty.file(S("t.xlsx"))));
    // Without rows, only the header row exists.
    EXPECT_EQ(readOnlySheet(empty.file(S("t.xlsx"))).lastRow(), 1);
}

TEST(AndiPlanList, ShowsEveryRowAndFiveMoreForTheNextYear)
{
    ListFixture f;
    f.add({{"Flik", "'DETNHB0912340001'"}, {"SchlagNr", "'12'"}, {"SchlagName", "'Am Weg'"}, {"Code", "'052'"},
           {"Kult", "'Winterweizen'"}, {"TSchlagGr", "0.12345"}, {"Oevf", "'X'"}});
    f.add({{"SchlagNr", "'13'"}, {"TSchlagGr", "'abc'"}});
    f.add({{"SchlagNr", "'14'"}});
    // "ANDINJ" and "ANDI2024" are passed as they stand; the sheet is named after the second.
    ASSERT_TRUE(ExportPlanList(f.rows(), S("ANDINJ"), f.file(S("p.xlsx")), S("ANDI2024"), kHeader));

    const XlsxBook book = ReadXlsx(f.file(S("p.xlsx")));
    const XlsxSheet sheet = readOnlySheet(f.file(S("p.xlsx")));
    EXPECT_EQ(str(sheet.name), "ANDI2024");
    EXPECT_EQ(str(sheet.cellText(S("A1"))), str(kR15));
    EXPECT_EQ(str(sheet.cells.value(S("A1")).style.fill), "FFFF00");
    EXPECT_EQ(str(sheet.cellText(S("C1"))), "Erika Muster");
    EXPECT_EQ(str(sheet.cells.value(S("C1")).style.fill), "FFFF00");
    // The target year is the application year plus one: 2024 gives 2025.
    EXPECT_EQ(str(sheet.cellText(S("I1"))), "Zieljahr: 2025");
    EXPECT_EQ(str(sheet.cells.value(S("I1")).style.fill), "00FF00");
    EXPECT_EQ(str(sheet.cellText(S("A2"))), "Flik");
    EXPECT_EQ(str(sheet.cellText(S("L2"))), "ggf. Schlaggröße");
    // Row 3 numbers the columns; the last, L, shows "(12)".
    EXPECT_EQ(str(sheet.cellText(S("L3"))), "(12)");
    for (const char *title : {"A2", "L2", "A3", "L3"}) {
        EXPECT_TRUE(framed(sheet.cells.value(S(title)))) << title;
        EXPECT_EQ(str(sheet.cells.value(S(title)).style.hAlign), "center") << title;
    }

    EXPECT_EQ(str(sheet.cellText(S("A4"))), "DETNHB0912340001");
    EXPECT_EQ(sheet.cells.value(S("B4")).kind, XlsxCell::Text);
    EXPECT_EQ(str(sheet.cellText(S("E4"))), "Winterweizen");
    EXPECT_EQ(sheet.cells.value(S("F4")).kind, XlsxCell::Number);
    // 0.12345 is shortened to four decimals, 0.1234.
    EXPECT_EQ(sheet.cells.value(S("F4")).number, 0.1234);
    EXPECT_EQ(str(sheet.cellText(S("G4"))), "X");
    // A value that is no number stays as text instead of being dropped.
    EXPECT_EQ(sheet.cells.value(S("F5")).kind, XlsxCell::Text);
    EXPECT_EQ(str(sheet.cellText(S("F5"))), "abc");
    // An empty number and the applicant's columns: only the frame.
    for (const char *blank : {"F6", "H4", "L6", "A7", "L11"}) {
        // A missing number and every empty cell of the twelve columns, down to row 11, is a framed
        // blank for the applicant to fill in.
        EXPECT_EQ(sheet.cells.value(S(blank)).kind, XlsxCell::Blank) << blank;
        EXPECT_TRUE(framed(sheet.cells.value(S(blank)))) << blank;
    }
    // Three rows from row 4 end at row 6, and five blank rows follow through row 11; row 12 has no
    // cell.
    EXPECT_FALSE(sheet.cells.contains(S("A12")));
    // Rows 4 to 11 are 35 high; row 12 gets no height of its own.
    EXPECT_EQ(sheet.rowHeights.value(4), 35);
    EXPECT_EQ(sheet.rowHeights.value(11), 35);
    EXPECT_FALSE(sheet.rowHeights.contains(12));
    // A width for each of the 12 columns, A to L.
    EXPECT_EQ(sheet.columnWidths.size(), 12);

    EXPECT_EQ(str(sheet.pageSetup.value(S("orientation"))), "landscape");
    EXPECT_EQ(str(sheet.pageSetup.value(S("fitToHeight"))), "0");
    EXPECT_TRUE(sheet.fitToPage);
    // 10 mm, given in inches, the unit of xlsx page margins.
    EXPECT_NEAR(sheet.pageMargins.value(S("left")).toDouble(), 10 / 25.4, 1e-3);
    EXPECT_NEAR(sheet.pageMargins.value(S("right")).toDouble(), 10 / 25.4, 1e-3);
    // Rows 1 to 3 repeat on every printed page.
    EXPECT_EQ(str(book.definedNames.value(S("_xlnm.Print_Titles|ANDI2024"))), "'ANDI2024'!$1:$3");

    // Without rows: the head and the five rows to fill in.
    ListFixture empty;
    // With no rows, the five blank rows take rows 4 to 8: L8 is framed and row 9 is empty.
    ASSERT_TRUE(ExportPlanList(empty.rows(), S("ANDINJ"), empty.file(S("p.xlsx")), S("ANDI2024"), kHeader));
    const XlsxSheet none = readOnlySheet(empty.file(S("p.xlsx")));
    EXPECT_TRUE(framed(none.cells.value(S("L8"))));
    EXPECT_FALSE(none.cells.contains(S("A9")));
}

TEST(AndiGrazingList, NumbersTheRegionsGrasslandByFieldBlock)
{
    ListFixture f;
    f.add({{"Flik", "'DETNHB0912340002'"}, {"SchlagNr", "'3'"}, {"Code", "'451'"}, {"TSchlagGr", "1.5"}});
    f.add({{"Flik", "'DETNHB0912340001'"}, {"SchlagNr", "'1'"}, {"Code", "'452'"}, {"TSchlagGr", "0.7"}});
    // A Flik with another region part, "DETNTH", which is left out.
    f.add({{"Flik", "'DETNTH0912340003'"}, {"SchlagNr", "'4'"}, {"Code", "'451'"}}); // another region
    // The blanks around the code do not keep this row out of the list.
    f.add({{"Flik", "'DETNHB0912340001'"}, {"SchlagNr", "'2'"}, {"Code", "' 451 '"}, {"TSchlagGr", "0.3"}});
    // A code that is not in the code list, so the row is left out.
    f.add({{"Flik", "'DETNHB0912340004'"}, {"SchlagNr", "'5'"}, {"Code", "'411'"}}); // arable
    // Codes are found as parts of the code list: "45" is in "451".
    f.add({{"Flik", "'DETNHB0912340005'"}, {"SchlagNr", "'6'"}, {"Code", "'45'"}});
    Dataset &rows = f.rows();
    // "WEIDEHB" names the code list the rows are matched against.
    ASSERT_TRUE(ExportGrazingList(rows, S("WEIDEHB"), f.file(S("w.xlsx")), S("2024"), kHeader));

    const XlsxBook book = ReadXlsx(f.file(S("w.xlsx")));
    const XlsxSheet sheet = readOnlySheet(f.file(S("w.xlsx")));
    EXPECT_EQ(str(sheet.name), "2024");
    EXPECT_EQ(str(sheet.cellText(S("A1"))), str(kR15));
    EXPECT_EQ(str(sheet.cellText(S("C1"))), "Erika Muster");
    // Row 2 stays empty between the head and the column titles.
    EXPECT_TRUE(sheet.cellText(S("A2")).isEmpty());
    QStringList header;
    for (const char *cell : {"A3", "B3", "C3", "D3", "E3", "F3"})
        header << sheet.cellText(S(cell));
    EXPECT_EQ(header, QStringList({"LfdNr", "Flik", "SchlagNr", "TeilSchlagGr", "NSW", "GVE/Ha"}));

    struct Line {
        double block;
        const char *flik;
        const char *number;
    } const expected[] = {{1, "DETNHB0912340001", "1"},
                          {1, "DETNHB0912340001", "2"},
                          {2, "DETNHB0912340002", "3"},
                          {3, "DETNHB0912340005", "6"}};
    // Data starts at row 4, below the head in row 1, the empty row 2 and the titles in row 3.
    int row = 4;
    for (const Line &line : expected) {
        SCOPED_TRACE(row);
        // Column A numbers field blocks, not rows. Rows are sorted by Flik and then by number:
        // both rows of ...0001 get 1, ...0002 gets 2 and ...0005 gets 3, though they were added in
        // another order.
        EXPECT_EQ(sheet.cells.value(QStringLiteral("A%1").arg(row)).number, line.block);
        EXPECT_TRUE(framed(sheet.cells.value(QStringLiteral("A%1").arg(row))));
        EXPECT_EQ(str(sheet.cellText(QStringLiteral("B%1").arg(row))), line.flik);
        EXPECT_EQ(str(sheet.cellText(QStringLiteral("C%1").arg(row))), line.number);
        EXPECT_TRUE(framed(sheet.cells.value(QStringLiteral("F%1").arg(row))));
        ++row;
    }
    // Four of the six rows are listed: rows 4 to 7.
    EXPECT_EQ(sheet.lastRow(), 7);
    // D4 holds TSchlagGr 0.7 of the first sorted row, so the sizes move with their rows.
    EXPECT_EQ(sheet.cells.value(S("D4")).number, 0.7);
    EXPECT_EQ(str(book.definedNames.value(S("_xlnm.Print_Titles|2024"))), "'2024'!$1:$3");
    // The dataset keeps its own order.
    EXPECT_EQ(str(rows.indexFieldNames()), "idAndi");

    ListFixture empty;
    ASSERT_TRUE(ExportGrazingList(empty.rows(), S("WEIDEHB"), empty.file(S("w.xlsx")), S("2024"), kHeader));
    // With no rows, only the head and the title row remain.
    EXPECT_EQ(readOnlySheet(empty.file(S("w.xlsx"))).lastRow(), 3);
}

TEST(AndiRiparianList, IsAProtectedFormWhoseDataRowsAloneCanBeEdited)
{
    ListFixture f;
    // A TSchlagGr that is no number, to show that it reaches the form as text.
    f.add({{"Flik", "'DETNHB0912340001'"}, {"SchlagNr", "'12'"}, {"KGrs", "'052 AL'"}, {"TSchlagGr", "'abc'"}});
    // The program folder is the build's binary folder, where the emblem image is found.
    ASSERT_TRUE(ExportRiparianStripList(f.rows(), S("GRSLST"), f.file(S("g.xlsx")), S("2024"), kHeader,
                                        QStringLiteral(DIDUD_BIN_DIR "/")));

    const XlsxBook book = ReadXlsx(f.file(S("g.xlsx")));
    const XlsxSheet sheet = readOnlySheet(f.file(S("g.xlsx")));
    // The form's merged cells: heading, registration number, applicant, notes and the closing text
    // block.
    EXPECT_EQ(sheet.merges, QStringList({"A1:I1", "A2:I2", "J1:J2", "A3:F3", "G3:K3", "A4:F4", "G4:K4", "A6:K6",
                                         "A11:F11", "A16:J18"}));
    EXPECT_EQ(str(sheet.cellText(S("K1"))), "Tarnovia");
    EXPECT_TRUE(sheet.cells.value(S("K1")).style.bold);
    EXPECT_EQ(sheet.cells.value(S("A1")).style.fontSize, 14);
    EXPECT_EQ(str(sheet.cells.value(S("A1")).style.fontName), "Arial");
    EXPECT_EQ(str(sheet.cellText(S("A4"))), str(kR15));
    EXPECT_EQ(str(sheet.cellText(S("G4"))), "Erika Muster");
    EXPECT_EQ(str(sheet.cells.value(S("G4")).style.fill), "FFFF00");
    // The emblem is embedded as one image.
    EXPECT_EQ(sheet.images, 1);

    QString highlighted;
    for (char column = 'A'; column <= 'K'; ++column)
        if (sheet.cells.value(QLatin1Char(column) + S("8")).style.fill == QLatin1String("FFFF00"))
            highlighted += QLatin1Char(column);
    // In row 8, the titles of the columns to fill in are marked yellow.
    EXPECT_EQ(str(highlighted), "AGHIJK");
    EXPECT_EQ(str(sheet.cellText(S("K7"))), "(11)");

    // The data row: inputs, the strip type and area as formulas.
    EXPECT_EQ(sheet.cells.value(S("A9")).kind, XlsxCell::Blank);
    // The blank input still carries its centred style.
    EXPECT_EQ(str(sheet.cells.value(S("A9")).style.hAlign), "center");
    EXPECT_EQ(str(sheet.cellText(S("C9"))), "12");
    EXPECT_EQ(str(sheet.cellText(S("D9"))), "052 AL");
    // The strip type joins the last two characters of the crop code with what the applicant enters
    // in A9.
    EXPECT_EQ(str(sheet.cells.value(S("E9")).formula), "CONCATENATE(RIGHT(D9,2),A9)");
    // The stored value assumes A9 empty: "052 AL" gives "AL".
    EXPECT_EQ(str(sheet.cellText(S("E9"))), "AL");
    EXPECT_EQ(str(sheet.cellText(S("F9"))), "abc");
    for (const char *input : {"G9", "H9"}) {
        EXPECT_EQ(sheet.cells.value(S(input)).kind, XlsxCell::Number) << input;
        EXPECT_EQ(str(sheet.cells.value(S(input)).style.numFmt), "0.00") << input;
    }
    // Length times width in metres, divided by 10,000, gives hectares.
    EXPECT_EQ(str(sheet.cells.value(S("I9")).formula), "(G9*H9/10000)");
    EXPECT_EQ(str(sheet.cells.value(S("I9")).style.numFmt), "0.0000");
    EXPECT_EQ(sheet.rowHeights.value(9), 35);

    // The sums per order of the water.
    EXPECT_EQ(str(sheet.cellText(S("F13"))), "2. Ordnung");
    EXPECT_EQ(str(sheet.cellText(S("I12"))), "Grünland ha");
    EXPECT_EQ(str(sheet.cells.value(S("H12")).formula), R"(SUMIF(E9:E9,"AL1",I9:I9))");
    EXPECT_EQ(str(sheet.cells.value(S("H14")).formula), R"(SUMIF(E9:E9,"AL3",I9:I9))");
    EXPECT_EQ(str(sheet.cells.value(S("J13")).formula), R"(SUMIF(E9:E9,"GL2",I9:I9))");
    EXPECT_EQ(str(sheet.cells.value(S("H12")).style.fill), "A6CAF0");
    EXPECT_EQ(str(sheet.cells.value(S("J12")).style.fill), "00FF00");
    EXPECT_EQ(sheet.cells.value(S("A16")).style.fontSize, 9);

    // Protected: columns can neither be added nor removed; rows, formats and
    // sorting stay free; only the data rows can be edited.
    EXPECT_EQ(sheet.protection.value(S("password")).toUpper(), "C814");
    // The sheet is protected; the password is checked only as the stored hash.
    EXPECT_EQ(str(sheet.protection.value(S("sheet"))), "1");
    for (const char *allowed : {"formatCells", "formatColumns", "formatRows", "insertRows", "deleteRows",
                                "insertHyperlinks", "sort"})
        EXPECT_EQ(str(sheet.protection.value(S(allowed))), "0") << allowed;
    // Drawing objects are free unless the sheet says otherwise.
    EXPECT_NE(str(sheet.protection.value(S("objects"))), "1");
    // Inserting and deleting columns stay forbidden, so the formulas' columns cannot shift.
    for (const char *refused : {"insertColumns", "deleteColumns"})
        EXPECT_NE(str(sheet.protection.value(S(refused))), "0") << refused;
    // Head, titles, sums and notes are locked.
    for (const char *locked : {"A1", "K8", "A10", "H12", "K17", "A16"})
        EXPECT_TRUE(sheet.cells.value(S(locked)).style.locked) << locked;
    // The data row's cells are open for editing.
    for (const char *editable : {"A9", "G9", "K9"})
        EXPECT_FALSE(sheet.cells.value(S(editable)).style.locked) << editable;
    // Rows 1 to 8, head and titles, repeat on every page.
    EXPECT_EQ(str(book.definedNames.value(S("_xlnm.Print_Titles|2024"))), "'2024'!$1:$8");

    // Without the emblem the form is written all the same.
    ASSERT_TRUE(ExportRiparianStripList(f.rows(), S("GRSLST"), f.file(S("g2.xlsx")), S("2024"), kHeader,
                                        f.sandbox.programFolder()));
    // The sandbox's program folder holds no emblem: the form is written without an image and
    // without a message.
    EXPECT_EQ(readOnlySheet(f.file(S("g2.xlsx"))).images, 0);
    EXPECT_TRUE(f.messages.isEmpty());
}

// ------------------------------------------------------------- in LibreOffice

QString office() { return QStandardPaths::findExecutable(S("soffice")); }

// Converts files with an office of the test's own; the converted files land
// in `outFolder`.
bool convertWithOffice(const QStringList &files, const QString &format, const QString &outFolder)
{
    // A profile of its own keeps this office apart from any the user has running, which would
    // otherwise take over the conversion.
    QTemporaryDir profile;
    QProcess process;
    process.start(office(), QStringList{S("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                                        S("--headless"), S("--norestore"), S("--convert-to"), format, S("--outdir"),
                                        outFolder}
                                + files);
    // Succeeds only when the office ends within five minutes with exit code 0.
    return process.waitForFinished(300000) && process.exitCode() == 0;
}

QString pdfInfo(const QString &pdf)
{
    QProcess process;
    // Output is read even if pdfinfo fails, so an empty text makes the later checks fail.
    process.start(S("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfPageText(const QString &pdf, int page)
{
    QProcess process;
    // Extracts the text of a single page, given as first and last page.
    process.start(S("pdftotext"), {S("-f"), QString::number(page), S("-l"), QString::number(page), pdf, S("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(AndiListsInLibreOffice, OpenWithoutRepairAndPrintOnThePapersAsked)
{
    // Without the office or pdfinfo the test is skipped.
    if (office().isEmpty() || QStandardPaths::findExecutable(S("pdfinfo")).isEmpty())
        GTEST_SKIP() << "LibreOffice or pdfinfo is not installed";
    ListFixture f;
    // 60 rows. i / 3 puts three rows on each Flik number, two for the first, and the codes
    // alternate between odd and even i.
    for (int i = 1; i <= 60; ++i)
        f.add({{"Flik", QStringLiteral("'DETNHB09123400%1'").arg(i / 3, 2, 10, QLatin1Char('0'))},
               {"SchlagNr", QStringLiteral("'%1'").arg(i)},
               {"Code", i % 2 ? S("'451'") : S("'115'")},
               {"KGrs", i % 2 ? S("'451 GL'") : S("'115 AL'")},
               {"TSchlagName", S("'A'")},
               {"TSchlagGr", QString::number(i * 0.25)}});
    // The opener accepts and does nothing, so no window appears.
    const ScopedAndiWorkbookOpener opener({.available = [] { return true; }, .open = [](const QString &) {}});
    // All lists with pdfs, through the real converter.
    WriteAndiListFiles(f.rows(), {.year = 2024,
                                  .regNr15 = kR15,
                                  .outputFolder = f.output(),
                                  .applicantName = S("Erika Muster"),
                                  .programFolder = QStringLiteral(DIDUD_BIN_DIR "/"),
                                  .choices = {.pdf = true, .items = {true, false, true, true}}});
    ASSERT_TRUE(f.messages.isEmpty()) << str(f.messages.errors());

    // A3 and A4 landscape, one page wide: the first page holds the first and
    // the last column; a list longer than a page repeats its head.
    const QString transferPdf = f.file(S("1234567890_2024.pdf"));
    // 1190.55 by 841.89 points is A3 in landscape.
    EXPECT_TRUE(pdfInfo(transferPdf).contains(S("1190.55 x 841.89"))) << str(pdfInfo(transferPdf));
    EXPECT_TRUE(pdfPageText(transferPdf, 1).contains(S("idAndi")));
    EXPECT_TRUE(pdfPageText(transferPdf, 1).contains(S("TSchlagGrGrafik")));
    const QString planPdf = f.file(S("1234567890_2024_PLAN2025.pdf"));
    const QString planInfo = pdfInfo(planPdf);
    // 841.89 by about 595 points is A4 in landscape.
    EXPECT_TRUE(planInfo.contains(S("841.89 x 595.")) && planInfo.contains(S("(A4)"))) << str(planInfo);
    // The page count is read from pdfinfo's "Pages:" line.
    const int planPages = QRegularExpression(S("Pages:\\s+(\\d+)")).match(planInfo).captured(1).toInt();
    EXPECT_GT(planPages, 1) << str(planInfo);
    EXPECT_TRUE(pdfPageText(planPdf, 1).contains(S("ggf. Schlaggröße")));
    // The last page still shows the head, so the head repeats on every page.
    EXPECT_TRUE(pdfPageText(planPdf, planPages).contains(S("Zieljahr: 2025")));

    // The workbooks the user keeps are the ones written without pdf.
    QTemporaryDir again;
    // A second run without pdfs writes into another folder, for comparison.
    WriteAndiListFiles(f.rows(), {.year = 2024,
                                  .regNr15 = kR15,
                                  .outputFolder = again.path(),
                                  .applicantName = S("Erika Muster"),
                                  .programFolder = QStringLiteral(DIDUD_BIN_DIR "/"),
                                  .choices = {.items = {true, false, false, false}}});
    // Writing the pdfs must not change the kept workbooks: the page setup and the cell count match
    // the plain run.
    for (const char *name : {"1234567890_2024.xlsx", "1234567890_2024_PLAN2025.xlsx"}) {
        const XlsxSheet kept = readOnlySheet(f.file(S(name)));
        const XlsxSheet plain = readOnlySheet(QDir(again.path()).filePath(S(name)));
        EXPECT_EQ(kept.pageSetup, plain.pageSetup) << name;
        EXPECT_EQ(kept.cells.size(), plain.cells.size()) << name;
    }

    // Every workbook opens: the office converts each of them.
    const QStringList workbooks{f.file(S("1234567890_2024.xlsx")), f.file(S("1234567890_2024_PLAN2025.xlsx")),
                                f.file(S("1234567890_Weide_2024.xlsx")), f.file(S("1234567890_GRS_2024.xlsx"))};
    QTemporaryDir converted;
    // If the office cannot open a workbook, it writes no pdf for it.
    ASSERT_TRUE(convertWithOffice(workbooks, S("pdf"), converted.path()));
    for (const QString &workbook : workbooks) {
        // The office names each pdf after the workbook's base name.
        const QString pdf = QDir(converted.path()).filePath(QFileInfo(workbook).completeBaseName() + S(".pdf"));
        EXPECT_GT(QFileInfo(pdf).size(), 0) << str(pdf);
    }

    // The riparian form saved again by the office keeps its protection and
    // formulas, and the office works them out.
    QTemporaryDir roundTrip;
    // The office reads the form and saves it again as xlsx.
    ASSERT_TRUE(convertWithOffice({f.file(S("1234567890_GRS_2024.xlsx"))}, S("xlsx"), roundTrip.path()));
    const XlsxSheet saved = readOnlySheet(QDir(roundTrip.path()).filePath(S("1234567890_GRS_2024.xlsx")));
    EXPECT_EQ(saved.protection.value(S("password")).toUpper(), "C814");
    EXPECT_EQ(str(saved.protection.value(S("sheet"))), "1");
    EXPECT_EQ(str(saved.cells.value(S("E9")).formula), "CONCATENATE(RIGHT(D9,2),A9)");
    // The office computed the value: the first row, i = 1, is odd, so its code is "451 GL", and
    // RIGHT gives "GL".
    EXPECT_EQ(str(saved.cellText(S("E9"))), "GL");
    // 60 data rows fill rows 9 to 68, so the sums move down to row 71 and their ranges end at row
    // 68.
    EXPECT_EQ(str(saved.cells.value(S("H71")).formula), R"(SUMIF(E9:E68,"AL1",I9:I68))");
    EXPECT_TRUE(saved.cells.value(S("A1")).style.locked);
    EXPECT_FALSE(saved.cells.value(S("G9")).style.locked);
}

} // namespace
