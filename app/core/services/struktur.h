#pragma once
// Shared types of the program: the split definition tables and the program
// settings record that start-up fills and every window reads.

#include <QList>
#include <QString>
#include <QStringList>

// One split row of a definition list, or the items of a ";"-terminated list.
using TFeldArr = QStringList;
// A split definition list, indexed [row][field]; every row has the same width.
using TDim2Arr = QList<TFeldArr>;

// Program settings: all texts, empty until start-up fills them.
struct TPrgConf {
    QString ProgramFolder;    // folder of the program file, with a trailing separator
    QString DataFolder;       // folder of the field-record database
    QString ParaIniPath;      // per-user parameter file (grid layouts)
    QString SelectedYear;     // selected crop year, decimal digits
    QString AndiDataFolder;   // data folder of the subsidy-application software
    QString AndiSubmitFolder; // submission folder of the chosen export
};

extern TPrgConf PrgConf;
