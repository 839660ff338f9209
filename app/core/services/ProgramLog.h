#pragma once
// The program's notes for whoever looks into a fault: the database's own
// English texts, what an office program printed when it failed, Qt's
// warnings. They belong to no message for the user and never stand in front
// of one on the command line: they are appended to a log file in the user's
// state folder ($XDG_STATE_HOME/didud/didud.log, by default
// ~/.local/state/didud/didud.log). A log that cannot be written (a full
// disk) loses the note, never the program's work.

#include <QString>

// The log file's path; empty without a home folder.
QString ProgramLogPath();

// From now on every note (qDebug ... qCritical, of any category) goes to the
// log file instead of the error stream; a fatal one still ends the program
// as Qt does. Keeps the last megabyte or so: a larger log starts anew, the
// previous one kept as didud.log.1.
void RouteNotesToProgramLog();
