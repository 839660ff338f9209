#pragma once
// LibreOffice Calc as the spreadsheet program, driven through its UNO
// interface by a helper script of ours (calc_workbook.py beside the program)
// that runs with the Python holding LibreOffice's "uno" module.
//
// The helper reaches the office through a named pipe; when nothing answers
// there it starts the office detached with that pipe, so the office outlives
// the helper and the program and the user goes on working in it. In daily use
// the pipe has one fixed name (LibreOffice keeps pipes per user), so the next
// workbook opens in the office started the first time. The environment can
// point the program at an office of its own, without windows, as the tests do:
//   DIDUD_OFFICE_PIPE      the pipe's name
//   DIDUD_OFFICE_PROFILE   a folder for a private office profile
//   DIDUD_OFFICE_HEADLESS  "1": an office without windows, the workbook hidden

#include "core/services/SpreadsheetAutomation.h"

#include <QString>
#include <QStringList>

// Which Python runs which helper, and the office it talks to.
struct LibreOfficeSettings {
    QString interpreter;   // Debian's /usr/bin/python3, else python3 on the search path
    QString helperScript;  // calc_workbook.py in the program's folder
    QString pipeName;      // the office's UNO pipe
    QString profileFolder; // empty: the user's own office profile
    bool headless = false;
    // How long the helper is given, starting the office, loading the workbook
    // and any question the office asks the user while loading included.
    int timeoutMs = 5 * 60 * 1000;

    // The settings of daily use, with the environment's overrides.
    static LibreOfficeSettings FromEnvironment();
};

// How the helper ends; kept in step with calc_workbook.py.
enum class CalcHelperExit : int {
    Done = 0,
    CannotOpen = 10,  // no office could be reached or started, or it could not load the workbook
    ClearFailed = 11, // the workbook is open, clearing failed, nothing was cleared
    ReadOnly = 12,    // the workbook is open read-only, nothing was cleared
};

class LibreOfficeCalc : public SpreadsheetAutomation {
public:
    explicit LibreOfficeCalc(LibreOfficeSettings settings) : settings_(std::move(settings)) {}

    void OpenWorkbookAndClear(const QString &fileName, const QString &sheetName, bool clear,
                              const QString &firstCells, const QString &lastCells) override;

private:
    LibreOfficeSettings settings_;
};
