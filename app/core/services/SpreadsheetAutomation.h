#pragma once
// Opens a workbook in the user's spreadsheet program, after clearing listed
// cell ranges of one of its sheets there. The workbook stays open for the
// user, who saves or discards the cleared ranges; nothing is written to the
// file by the program.
//
// One interface with one implementation per spreadsheet program
// (SpreadsheetLibreOffice.h: LibreOffice Calc, driven through its UNO
// interface). The rest of the program calls only the free function
// OpenWorkbookAndClear; tests put a recorder in its place.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// Clearing failed in an open workbook (no sheet of that name, a malformed cell
// name), or the cell lists do not pair up. Meant for the application's
// exception handler; the text says what went wrong, in German.
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

class SpreadsheetAutomation {
public:
    virtual ~SpreadsheetAutomation() = default;

    // Opens the workbook visibly in the spreadsheet program. When `clear` is
    // true and it opened, empties each range of CellRanges(firstCells,
    // lastCells) on the sheet `sheetName`: values, dates, texts and direct
    // formatting go, formulas stay.
    //
    // A spreadsheet program that cannot be started, or a workbook it cannot
    // open: message 20 (kind F), nothing cleared, the call returns normally.
    // A workbook the program opens read-only (another office holds it): a
    // warning saying so, nothing cleared, the workbook open for reading.
    // Cell lists that do not pair up: SpreadsheetError before anything opens.
    // Clearing that fails: SpreadsheetError, nothing cleared, and the workbook
    // stays open.
    virtual void OpenWorkbookAndClear(const QString &fileName, const QString &sheetName, bool clear,
                                      const QString &firstCells, const QString &lastCells) = 0;
};

// The implementation in use: the one installed by SetSpreadsheetAutomation, or
// else the platform's own (built for each call, so that it follows the
// environment it finds).
void OpenWorkbookAndClear(const QString &fileName, const QString &sheetName, bool clear,
                          const QString &firstCells, const QString &lastCells);

// The platform's own implementation.
std::unique_ptr<SpreadsheetAutomation> PlatformSpreadsheetAutomation();

// Replaces the implementation in use; returns the previous one. An empty one
// restores the platform's.
std::shared_ptr<SpreadsheetAutomation> SetSpreadsheetAutomation(std::shared_ptr<SpreadsheetAutomation> automation);

// Installs an implementation for the lifetime of the object (tests record the
// calls so instead of starting a spreadsheet program).
class ScopedSpreadsheetAutomation {
public:
    explicit ScopedSpreadsheetAutomation(std::shared_ptr<SpreadsheetAutomation> automation)
        : previous_(SetSpreadsheetAutomation(std::move(automation)))
    {
    }
    ~ScopedSpreadsheetAutomation() { SetSpreadsheetAutomation(std::move(previous_)); }
    ScopedSpreadsheetAutomation(const ScopedSpreadsheetAutomation &) = delete;
    ScopedSpreadsheetAutomation &operator=(const ScopedSpreadsheetAutomation &) = delete;

private:
    std::shared_ptr<SpreadsheetAutomation> previous_;
};

// The ranges "first:last" named by two ';'-terminated lists of cell names:
// entry i of each list makes range i, and the first list's ';' count how many
// there are (text after the last ';' is not read, an empty list names none).
// Extra entries of the second list are ignored; a second list with fewer
// entries is a SpreadsheetError.
QStringList CellRanges(const QString &firstCells, const QString &lastCells);

// The file's absolute path as a "file:" URL with everything percent-encoded
// that a URL may not hold literally (blanks, non-ASCII letters, '#', '%'), so
// that the spreadsheet program opens exactly this file.
QString WorkbookUrl(const QString &fileName);
