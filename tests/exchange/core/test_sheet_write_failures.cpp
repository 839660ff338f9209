// A workbook that cannot be written whole is not written: the writer's own
// temporary files meet the same full disk or file-size limit as the
// workbook, and a write that failed anywhere leaves the previous file as it
// was, no scratch file beside it, and an error that names the file and why.
// Each write runs in a child process under a file-size limit.

#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiSheet.h"

#include "write_failure.h"
#include "xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr rlim_t kLimit = 1000 * 1024;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString cellText(int row, int column)
{
    return QStringLiteral("Feld %1 Spalte %2 Winterweichweizen").arg(row).arg(column);
}

// Rows enough that the sheet's text is several times the limit, while the
// packed workbook would still fit under it.
constexpr int kRows = 3000;
constexpr int kColumns = 30;

void writeStreamed(const QString &path)
{
    SheetStreamWriter writer(path, QStringLiteral("Tabelle1"));
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            if (column % 3 == 0)
                writer.setNumber(row, column, row * 0.25 + column);
            else
                writer.setText(row, column, cellText(row, column));
        }
    writer.finish();
}

void writeModel(const QString &path)
{
    SheetModel sheet(QStringLiteral("ANDI2021"));
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
            sheet.setText(row, column, cellText(row, column));
    WriteSheetWorkbook(sheet, path);
}

struct Writer {
    const char *name;
    void (*write)(const QString &path);
};

const Writer kWriters[] = {{"streamed", writeStreamed}, {"model", writeModel}};

} // namespace

TEST(SheetWriteFailures, AWorkbookCutByAFileSizeLimitIsNotWrittenAndThePreviousOneStays)
{
    for (const Writer &writer : kWriters) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1234567890_2021.xlsx"));
        {
            QFile previous(path);
            ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
            previous.write("die vorige Arbeitsmappe");
        }

        const ChildOutcome outcome = RunWithFileSizeLimit(kLimit, [&] {
            try {
                writer.write(path);
                return std::pair<int, QString>(0, QString());
            } catch (const ExchangeError &error) {
                return std::pair<int, QString>(1, QString::fromUtf8(error.what()));
            }
        });

        EXPECT_EQ(outcome.code, 1) << writer.name << ": reported success";
        EXPECT_TRUE(outcome.text.startsWith(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path)))
            << writer.name << ": " << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.contains(QStringLiteral("überschreitet die erlaubte Größe")))
            << writer.name << ": " << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.contains(QStringLiteral("ulimit -f unlimited")))
            << writer.name << ": " << outcome.text.toStdString();
        EXPECT_EQ(readBytes(path), QByteArray("die vorige Arbeitsmappe")) << writer.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("1234567890_2021.xlsx")})
            << writer.name;
    }
}

TEST(SheetWriteFailures, WithoutALimitTheSameWorkbooksAreWrittenWhole)
{
    for (const Writer &writer : kWriters) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1234567890_2021.xlsx"));
        writer.write(path);
        const XlsxBook book = ReadXlsx(path);
        ASSERT_TRUE(book.ok) << writer.name << ": " << book.error.toStdString();
        EXPECT_EQ(book.sheets.value(0).lastRow(), kRows) << writer.name;
        EXPECT_EQ(book.sheets.value(0).cellText(QStringLiteral("B%1").arg(kRows)), cellText(kRows, 2)) << writer.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("1234567890_2021.xlsx")})
            << writer.name;
    }
}

// On a disk that fills while the workbook is made and frees room again when
// the writer drops a temporary file, some of the writer's writes fail and
// later ones succeed: rows vanish from the middle of a sheet whose part is
// still well-formed. At every size the workbook is either written whole
// (every row there) or not at all, the previous one kept and nothing left
// beside it.
TEST(SheetWriteFailures, OnADiskThatFillsTheWorkbookIsWholeOrNotWrittenAtAll)
{
    const qulonglong kMegabyte = 1024 * 1024;
    const qulonglong sizes[] = {1 * kMegabyte, 3 * kMegabyte, 5 * kMegabyte, 7 * kMegabyte,
                                9 * kMegabyte, 11 * kMegabyte, 13 * kMegabyte};
    for (const Writer &writer : kWriters) {
        for (const qulonglong size : sizes) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("1234567890_2021.xlsx"));
            const ChildOutcome outcome = RunOnSmallDisk(dir.path(), size, [&]() -> std::pair<int, QString> {
                {
                    QFile previous(path);
                    if (!previous.open(QIODevice::WriteOnly) || previous.write("die vorige Arbeitsmappe") != 23
                        || !previous.flush())
                        return {4, QStringLiteral("no room for the previous workbook")};
                }
                try {
                    writer.write(path);
                } catch (const ExchangeError &error) {
                    const QString text = QString::fromUtf8(error.what());
                    if (readBytes(path) != QByteArray("die vorige Arbeitsmappe"))
                        return {3, QStringLiteral("previous workbook changed; ") + text};
                    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
                    if (files != QStringList{QStringLiteral("1234567890_2021.xlsx")})
                        return {3, QStringLiteral("left behind: ") + files.join(QLatin1Char(' '))};
                    if (!text.startsWith(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path)))
                        return {3, text};
                    return {1, text};
                }
                const XlsxBook book = ReadXlsx(path);
                if (!book.ok)
                    return {2, QStringLiteral("reported done, unreadable: ") + book.error};
                QStringList missing;
                for (int row = 1; row <= kRows; ++row)
                    if (book.sheets.value(0).cellText(QStringLiteral("B%1").arg(row)) != cellText(row, 2))
                        missing.append(QString::number(row));
                if (!missing.isEmpty())
                    return {2, QStringLiteral("reported done, %1 rows missing, first %2")
                                   .arg(missing.size())
                                   .arg(missing.first())};
                return {0, QString()};
            });
            if (outcome.code == kNoSmallDisk)
                GTEST_SKIP() << "no small disk can be mounted here: " << outcome.text.toStdString();
            EXPECT_TRUE(outcome.code == 0 || outcome.code == 1)
                << writer.name << " on " << size / kMegabyte << " MB: code " << outcome.code << ", "
                << outcome.text.toStdString();
        }
    }
}

// The rows of a streamed sheet are copied into the sheet's part when the
// workbook is closed. A disk that is full during that copy loses what the
// copy writes then, but not its last piece, which waits in the writer's
// buffer until the rows' file is gone and has freed its room. When the loss
// lies inside one long text, every row and cell tag is still there and the
// part is well-formed: the text is cut, and only the rows' length tells.
// Tried at every page the disk can end on while the copy runs.
TEST(SheetWriteFailures, ALongTextCutWhileTheRowsAreCopiedIsNotCalledDone)
{
    const QString longText =
        QString(QStringLiteral("Zwischenfrucht Senf Phacelia ")).repeated(1000).left(30000);
    const auto write = [&](const QString &path) {
        SheetStreamWriter writer(path, QStringLiteral("Tabelle1"));
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 3; ++column)
                writer.setText(row, column, row == 3 && column == 3 ? longText : cellText(row, column));
        writer.finish();
    };
    int failed = 0;
    int whole = 0;
    for (qulonglong pages = 8; pages <= 40; ++pages) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1234567890_2021.xlsx"));
        const ChildOutcome outcome =
            RunOnSmallDisk(dir.path(), pages * 4096, [&]() -> std::pair<int, QString> {
                try {
                    write(path);
                } catch (const ExchangeError &error) {
                    return {1, QString::fromUtf8(error.what())};
                }
                const XlsxBook book = ReadXlsx(path);
                if (!book.ok)
                    return {2, QStringLiteral("reported done, unreadable: ") + book.error};
                if (book.sheets.value(0).cellText(QStringLiteral("C3")) != longText)
                    return {2, QStringLiteral("reported done, the last text holds %1 of %2 characters")
                                   .arg(book.sheets.value(0).cellText(QStringLiteral("C3")).size())
                                   .arg(longText.size())};
                return {0, QString()};
            });
        if (outcome.code == kNoSmallDisk)
            GTEST_SKIP() << "no small disk can be mounted here: " << outcome.text.toStdString();
        EXPECT_TRUE(outcome.code == 0 || outcome.code == 1)
            << pages << " pages: code " << outcome.code << ", " << outcome.text.toStdString();
        failed += outcome.code == 1;
        whole += outcome.code == 0;
    }
    // The sizes span both: too small for the workbook, and room enough.
    EXPECT_GT(failed, 0);
    EXPECT_GT(whole, 0);
}

// A stored text that begins with a NUL (a value another program put into
// the database) is no reason to refuse the whole list as not written, and
// one with a NUL inside keeps what stands after it.
TEST(SheetWriteFailures, ATextWithANulIsWrittenAndTheListCalledDone)
{
    const QString nulFirst = QString(QChar(0)) + QStringLiteral("Weizen");
    const QString nulInside = QStringLiteral("Rog") + QChar(0) + QStringLiteral("gen");
    const auto streamed = [&](const QString &path) {
        SheetStreamWriter writer(path, QStringLiteral("Tabelle1"));
        writer.setText(1, 1, nulFirst);
        writer.setText(1, 2, nulInside);
        writer.setText(2, 1, QStringLiteral("Gerste"));
        writer.finish();
    };
    const auto model = [&](const QString &path) {
        SheetModel sheet(QStringLiteral("ANDI2021"));
        sheet.setText(1, 1, nulFirst);
        sheet.setText(1, 2, nulInside);
        sheet.setText(2, 1, QStringLiteral("Gerste"));
        WriteSheetWorkbook(sheet, path);
    };
    for (const auto &write :
         {std::function<void(const QString &)>(streamed), std::function<void(const QString &)>(model)}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1234567890_2021.xlsx"));
        try {
            write(path);
        } catch (const ExchangeError &error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        const XlsxBook book = ReadXlsx(path);
        ASSERT_TRUE(book.ok) << book.error.toStdString();
        EXPECT_EQ(book.sheets.value(0).cellText(QStringLiteral("A1")), QStringLiteral("Weizen"));
        EXPECT_EQ(book.sheets.value(0).cellText(QStringLiteral("B1")), QStringLiteral("Roggen"));
        EXPECT_EQ(book.sheets.value(0).cellText(QStringLiteral("A2")), QStringLiteral("Gerste"));
    }
}
