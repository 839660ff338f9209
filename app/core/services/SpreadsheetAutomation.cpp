/*
 * Sends OpenWorkbookAndClear to the implementation installed through SetSpreadsheetAutomation or,
 * when none is, to a fresh platform one, and builds the cell ranges and workbook URL that
 * implementations use. The installed one lives in a single function-local shared pointer that the
 * setter swaps and the free function reads.
 */
#include "core/services/SpreadsheetAutomation.h"

#include "core/services/DefinitionSplitter.h"

#include <QFileInfo>
#include <QUrl>

SpreadsheetError::SpreadsheetError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

namespace {

std::shared_ptr<SpreadsheetAutomation> &Installed()
{
    static std::shared_ptr<SpreadsheetAutomation> automation;
    return automation;
}

} // namespace

std::shared_ptr<SpreadsheetAutomation> SetSpreadsheetAutomation(std::shared_ptr<SpreadsheetAutomation> automation)
{
    // Moving out leaves the slot empty before the new one goes in; the returned previous one is
    // what ScopedSpreadsheetAutomation puts back.
    std::shared_ptr<SpreadsheetAutomation> previous = std::move(Installed());
    Installed() = std::move(automation);
    return previous;
}

void OpenWorkbookAndClear(const QString &fileName, const QString &sheetName, bool clear,
                          const QString &firstCells, const QString &lastCells)
{
    // Held for the call: an implementation replaced meanwhile stays alive.
    if (const std::shared_ptr<SpreadsheetAutomation> installed = Installed()) {
        installed->OpenWorkbookAndClear(fileName, sheetName, clear, firstCells, lastCells);
        return;
    }
    PlatformSpreadsheetAutomation()->OpenWorkbookAndClear(fileName, sheetName, clear, firstCells, lastCells);
}

QStringList CellRanges(const QString &firstCells, const QString &lastCells)
{
    // Only the first list sets the count: "A1;B2;" with "C3;D4;E5;" gives 2, so the ranges are
    // "A1:C3" and "B2:D4".
    const int count = CountRecords(firstCells);
    if (CountRecords(lastCells) < count)
        throw SpreadsheetError(QStringLiteral("Die Liste der letzten Zellen „%1“ hat weniger Einträge als die "
                                              "der ersten Zellen „%2“.")
                                   .arg(lastCells, firstCells));
    TFeldArr first;
    TFeldArr last;
    SplitRecords(first, count, firstCells);
    SplitRecords(last, count, lastCells);
    QStringList ranges;
    for (int i = 0; i < count; ++i)
        ranges.append(first.at(i) + QLatin1Char(':') + last.at(i));
    return ranges;
}

QString WorkbookUrl(const QString &fileName)
{
    // Made absolute first, so that the URL names the full path.
    return QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toString(QUrl::FullyEncoded);
}
