// The record card's workbook opened and cleared in a real LibreOffice Calc: a
// private office without windows (private_office.h), started by the call
// itself, and the cleared document read back from that office, unsaved.
#include "core/services/Messages.h"
#include "core/services/SpreadsheetAutomation.h"

#include "messages.h"
#include "private_office.h"
#include "test_workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Sheet = QStringLiteral("Bedarf Herbst");
const QString FirstCells = QStringLiteral("A10;H10;M10;O10;U10;AD10;");
const QString LastCells = QStringLiteral("F500;J500;M500;P500;X500;AD500;");

// Corners and a middle cell of the six ranges A10:F500, H10:J500, M10:M500,
// O10:P500, U10:X500 and AD10:AD500: numbers, texts and dates.
const QList<QPair<QString, QString>> InsideCells = {
    {"A10", "11"},   {"C250", "Mitte"}, {"F500", "date:45292"}, {"H10", "Weizen"}, {"J500", "12"},
    {"M10", "13"},   {"M500", "Raps"},  {"O10", "14"},          {"P500", "Gerste"}, {"U10", "date:45300"},
    {"X500", "15"},  {"AD10", "16"},    {"AD500", "Mais"},
};
// A formula inside a range, which the clearing keeps.
const QPair<QString, QString> InsideFormula = {"B20", "=G10*2"};
// The neighbours of the ranges: left, right, above and below.
const QList<QPair<QString, QString>> OutsideCells = {
    {"A9", "21"},     {"F501", "Rand"},  {"G10", "22"},   {"G500", "date:45292"}, {"H9", "23"},
    {"J501", "24"},   {"K500", "Hafer"}, {"L10", "25"},   {"M9", "26"},           {"M501", "27"},
    {"N10", "Roggen"}, {"N500", "28"},   {"O9", "29"},    {"P501", "30"},         {"Q500", "31"},
    {"T10", "Dinkel"}, {"U9", "32"},     {"X501", "33"},  {"Y500", "34"},         {"AC10", "35"},
    {"AD9", "Rübe"},  {"AD501", "36"},   {"AE500", "37"},
};

// The dump's form of a cell: a date is its day number.
QString Dumped(const QPair<QString, QString> &cell)
{
    const QString content = cell.second.startsWith(QLatin1String("date:")) ? cell.second.mid(5) : cell.second;
    return cell.first + QLatin1Char('\t') + content;
}

// Cells one a line, in a fixed order; gtest shows a difference line by line.
std::string Lines(QStringList cells)
{
    cells.sort();
    return cells.join(QLatin1Char('\n')).toStdString();
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CalcIntegration : public ::testing::Test {
protected:
    // The workbook in a folder whose name holds a blank, an umlaut, '#' and
    // '%': each would break a URL that is not encoded.
    QString writeWorkbook(const QString &name)
    {
        const QString folder = root_.filePath(QStringLiteral("Daten Hof Ü#1%/DVO"));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        QList<QPair<QString, QString>> cells = InsideCells + OutsideCells;
        cells.append(InsideFormula);
        const bool written =
            WriteTestWorkbook(path, {{QStringLiteral("Hinweise"), {{"A10", "bleibt"}}}, {Sheet, cells}});
        EXPECT_TRUE(written) << path.toStdString();
        return path;
    }

    // Every non-empty cell of the sheet as the office holds it now.
    std::string sheetCells(const QString &path, const QString &sheet = Sheet)
    {
        QString error;
        const std::optional<QStringList> cells = office_.cells(path, sheet, {QStringLiteral("A1:AF600")}, &error);
        EXPECT_TRUE(cells.has_value()) << error.toStdString();
        return Lines(cells.value_or(QStringList()));
    }

    QTemporaryDir root_;
    PrivateOffice office_;
};

} // namespace

TEST_F(CalcIntegration, ClearsExactlyTheSixRangesAndKeepsTheRest)
{
    const QString path = writeWorkbook(QStringLiteral("AnwDvo2024.xlsm"));
    const QByteArray saved = Bytes(path);
    ASSERT_TRUE(office_.processes().isEmpty());

    MessageRecorder messages;
    OpenWorkbookAndClear(path, Sheet, true, FirstCells, LastCells);
    EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();

    // The office was started for the call and outlives the helper.
    EXPECT_FALSE(office_.processes().isEmpty());
    QStringList expected;
    for (const auto &cell : OutsideCells)
        expected.append(Dumped(cell));
    expected.append(Dumped(InsideFormula));
    EXPECT_EQ(sheetCells(path), Lines(expected));
    EXPECT_EQ(sheetCells(path, QStringLiteral("Hinweise")), "A10\tbleibt");
    // The cleared workbook is the user's to save or discard.
    EXPECT_EQ(Bytes(path), saved);
}

TEST_F(CalcIntegration, AMissingSheetOrBadRangeClearsNothingAndAMissingWorkbookIsReported)
{
    QStringList all;
    for (const auto &cell : InsideCells + OutsideCells)
        all.append(Dumped(cell));
    all.append(Dumped(InsideFormula));
    const std::string untouched = Lines(all);

    MessageRecorder messages;
    const QString noSheet = writeWorkbook(QStringLiteral("OhneBlatt.xlsm"));
    try {
        OpenWorkbookAndClear(noSheet, QStringLiteral("Bedarf Frühjahr"), true, FirstCells, LastCells);
        ADD_FAILURE() << "no exception for a missing sheet";
    } catch (const SpreadsheetError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Bedarf Frühjahr"))) << error.what();
    }
    EXPECT_EQ(sheetCells(noSheet), untouched);

    // The valid first range is not cleared either: the ranges are checked
    // before any is cleared.
    const QString badRange = writeWorkbook(QStringLiteral("FalscherBereich.xlsm"));
    EXPECT_THROW(OpenWorkbookAndClear(badRange, Sheet, true, QStringLiteral("A10;1X;"), QStringLiteral("F500;J500;")),
                 SpreadsheetError);
    EXPECT_EQ(sheetCells(badRange), untouched);
    EXPECT_TRUE(messages.isEmpty());

    // Message 20 naming the workbook, with the office's reason below it.
    const QString missing = root_.filePath(QStringLiteral("AnwDvo1999.xlsm"));
    OpenWorkbookAndClear(missing, Sheet, true, FirstCells, LastCells);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    const QString text = messages.at(0).text;
    EXPECT_TRUE(text.startsWith(MessageText(Msg::CannotOpen) + QStringLiteral("\n\n") + missing + QLatin1Char('\n')))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Mappe konnte nicht geladen werden"))) << text.toStdString();
}

TEST_F(CalcIntegration, AWorkbookAnotherOfficeHoldsOpensReadOnlyAndIsToldNotCleared)
{
    const QString path = writeWorkbook(QStringLiteral("AnwDvo2025.xlsm"));
    QStringList all;
    for (const auto &cell : InsideCells + OutsideCells)
        all.append(Dumped(cell));
    all.append(Dumped(InsideFormula));
    // The lock file an office on another computer keeps beside a workbook it
    // has open. An office with windows asks whether to open it read-only; one
    // without windows does so without asking.
    const QString lockFile = QFileInfo(path).dir().filePath(QStringLiteral(".~lock.AnwDvo2025.xlsm#"));
    QFile lock(lockFile);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("Anna Beispiel,buero,buero,01.03.2025 08:00,file:///home/anna/.config/libreoffice/4;");
    lock.close();

    MessageRecorder messages;
    OpenWorkbookAndClear(path, Sheet, true, FirstCells, LastCells);

    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Warning);
    const QString text = messages.at(0).text;
    for (const QString &part : {QStringLiteral("nur zum Lesen"), QStringLiteral("nicht geleert"), path})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    EXPECT_EQ(sheetCells(path), Lines(all));
}
