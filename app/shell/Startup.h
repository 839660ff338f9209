#pragma once
// The program's start: the main window first, then the data module (which
// opens the database), then the main window is shown. An error while the data
// module is created is shown as an "F" message; the program keeps running
// with what was set up before it.

#include <QDate>
#include <QString>

#include <functional>

// `programFolder` empty: the folder of the program file. `clock` (tests)
// replaces today's date for the default crop year.
void StartProgram(const QString &programFolder = {}, const std::function<QDate()> &clock = {});
