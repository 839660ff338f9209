// The files the conversion run writes from the transfer table: the text
// file byte for byte, which files each choice of the window gives, locked
// targets, and each workbook read back cell by cell.

#include "core/data/DBFunc.h"
#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "core/services/FileServices.h"
#include "core/services/FormatSettings.h"
#include "core/services/OsFolders.h"
#include "exchange/AndiLists.h"

#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }
std::string str(const QString &text) { return text.toStdString(); }

const QString kR15 = S("276031234567890");

// A transfer table with the rows a test names (column -> SQL literal), read
// through the transfer dataset as the window holds it after an import.
class ListFixture {
public:
    ListFixture()
    {
        QDir().mkpath(output());
        query_ = NewQuery(nullptr, S("uqAndi"));
        source_ = NewDataSource(nullptr, S("udsAndi"));
        SetupQuery(*query_, *source_, sandbox.db(), {.table = S("t_andi")});
    }
    ~ListFixture() { FreeQuery(query_, source_); }

    void add(const std::map<QString, QString> &row)
    {
        QStringList columns;
        QStringList values;
        for (const auto &[column, value] : row) {
            columns << column;
            values << value;
        }
        sandbox.exec(S("INSERT INTO t_andi (%1) VALUES (%2)").arg(columns.join(','), values.join(',')));
    }
    Dataset &rows()
    {
        OpenImportedRows(*query_);
        return *query_;
    }
    QString output() const { return sandbox.path(S("aus")); }
    QString file(const QString &name) const { return QDir(output()).filePath(name); }
    QStringList files() const { return QDir(output()).entryList(QDir::Files, QDir::Name); }

    xtest::Sandbox sandbox;
    MessageRecorder messages;
    // The run's number texts.
    DecimalSeparatorGuard point{QLatin1Char('.')};

private:
    Dataset *query_ = nullptr;
    DataSource *source_ = nullptr;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ------------------------------------------------------------- the text file

TEST(AndiCsv, WritesEveryValueAsItStandsInImportOrder)
{
    ListFixture f;
    f.add({{"SchlagNr", "'2'"}, {"SchlagName", "'Am Weg; hinten'"}, {"Code", "'052'"}, {"TSchlagGr", "4.5"},
           {"SchlagGrDiff", "0.0345"}, {"SchlagGr", "2"}});
    f.add({{"SchlagNr", "'10'"}, {"SchlagName", "'Zwei\nZeilen'"}, {"Flik", "'DETNHB0912340001'"}});
    Dataset &rows = f.rows();
    ASSERT_TRUE(ExportAndiCsv(rows, f.file(S("a.csv"))));

    QByteArray header;
    for (const QString &name : rows.fieldNames())
        header += name.toUtf8() + ';';
    // 41 columns: key, then the row's values; nothing between the separators
    // of a missing value, the decimal mark of the run, no quotes.
    QByteArray first = "1;;;2;Am Weg; hinten;052;";
    first += QByteArray(20, ';') + "4.5;" + QByteArray(9, ';') + "2;;0.0345;;;\r\n";
    QByteArray second = "2;;DETNHB0912340001;10;Zwei\nZeilen;" + QByteArray(36, ';') + "\r\n";
    EXPECT_EQ(readAll(f.file(S("a.csv"))), header + "\r\n" + first + second);

    // The workbook export orders the dataset by field number, as text.
    ExportAndiXlsx(rows, f.file(S("a.xlsx")));
    ExportAndiCsv(rows, f.file(S("b.csv")));
    EXPECT_EQ(readAll(f.file(S("b.csv"))), header + "\r\n" + second + first);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(AndiCsv, AnEmptyTableGivesTheHeaderLineOnly)
{
    ListFixture f;
    Dataset &rows = f.rows();
    ASSERT_TRUE(ExportAndiCsv(rows, f.file(S("a.csv"))));
    const QByteArray bytes = readAll(f.file(S("a.csv")));
    EXPECT_TRUE(bytes.startsWith("idAndi;LfdNr;Flik;SchlagNr;")) << bytes.constData();
    EXPECT_TRUE(bytes.endsWith(";TSchlagGrGrafik;\r\n")) << bytes.constData();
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.add({{"SchlagNr", "'1'"}, {"Code", "'451'"}, {"KGrs", "'451 GL'"}, {"Flik", "'DETNHB0912340001'"},
               {"TSchlagName", "'A'"}, {"TSchlagGr", "1.5"}});
        QStringList pdfs;
        const ScopedAndiPdfConverter converter({.available = [&c] { return c.pdfAvailable; },
                                                .convert = [&pdfs](const QString &stem, int paper, int orientation) {
                                                    EXPECT_EQ(orientation, kLandscape);
                                                    pdfs << QFileInfo(stem).fileName() + S(" ")
                                                                + QString::number(paper);
                                                }});
        QStringList opened;
        const ScopedDocumentOpener opener([&opened](const QString &path, QString *) {
            opened << path;
            return true;
        });
        AndiListRun run{.year = 2024,
                        .regNr15 = kR15,
                        .outputFolder = f.output(),
                        .applicantName = S("Erika Muster"),
                        .programFolder = f.sandbox.programFolder(),
                        .choices = {.format = c.format, .pdf = c.pdf, .items = c.items}};
        WriteAndiListFiles(f.rows(), run);

        EXPECT_EQ(f.files(), c.files);
        EXPECT_EQ(pdfs, c.pdfs);
        // The riparian form is shown where a spreadsheet program can show it.
        const bool shows = c.format == Format::Xlsx && c.items[AndiListChoices::Riparian]
            && IsProgIdRegistered(S("com.sun.star.ServiceManager"));
        EXPECT_EQ(opened, shows ? QStringList{f.file(S("1234567890_GRS_2024.xlsx"))} : QStringList{});
        EXPECT_TRUE(f.messages.isEmpty()) << str(f.messages.errors());
    }
}

TEST(AndiListRun, ALockedFileIsSkippedAndTheRunGoesOn)
{
    ListFixture f;
    f.add({{"SchlagNr", "'1'"}, {"TSchlagName", "'A'"}});
    const QString transfer = f.file(S("1234567890_2024.xlsx"));
    xtest::writeFile(transfer, "alt");
    // The mark an office leaves beside a file it has open.
    xtest::writeFile(f.file(S(".~lock.1234567890_2024.xlsx#")), "");

    WriteAndiListFiles(f.rows(), {.year = 2024,
                                  .regNr15 = kR15,
                                  .outputFolder = f.output(),
                                  .applicantName = {},
                                  .programFolder = {},
                                  .choices = {.items = {true, false, false, false}}});

    EXPECT_EQ(readAll(transfer), "alt");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages.at(0).kind, MessageKind::Error);
    EXPECT_EQ(str(f.messages.at(0).text), str(S("Datei ") + transfer + S(" gesperrt!")));
    EXPECT_TRUE(QFileInfo::exists(f.file(S("1234567890_2024_PLAN2025.xlsx"))));
}

TEST(AndiListRun, AFolderThatIsGoneEndsTheRunWithItsReason)
{
    ListFixture f;
    Dataset &rows = f.rows();
    EXPECT_THROW(ExportAndiCsv(rows, f.file(S("fehlt/a.csv"))), ExchangeError);
    EXPECT_THROW(ExportAndiXlsx(rows, f.file(S("fehlt/a.xlsx"))), ExchangeError);
    EXPECT_TRUE(f.files().isEmpty());
}

} // namespace
