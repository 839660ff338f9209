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
