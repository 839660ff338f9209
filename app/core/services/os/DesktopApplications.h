#pragma once
// The program a Linux desktop names for a type of file or web address, read
// from the freedesktop.org lists the desktop's opener reads too: the
// mimeapps.list files of the configuration and data folders, and the desktop
// files (*.desktop) of the applications folders. The program is started by
// us only when the opener itself could not start it (Platform).

#include <QString>
#include <QStringList>

#include <optional>

struct DesktopApplication {
    QString name;        // the program's file name, for messages ("qpdfview")
    QStringList command; // the program and its arguments, the target among them
};

// The default application for `target` (an absolute path, or an http or https
// address) with the command that opens it, started without the session bus:
// the single-instance option ("--unique") is left out, since it asks a running
// instance over that bus. Nothing when the desktop names no program for its
// type, or the program named is not installed.
std::optional<DesktopApplication> DefaultApplicationFor(const QString &target);

// The words of a desktop file's Exec value as a command for `target`: quoting
// and escapes resolved, the file and URL codes (%f %F %u %U) replaced by the
// target (a path for a file: the desktop files' rules allow it for the URL
// codes too), the target appended when the value has none of them, and the
// other codes left out. Empty for a value that does not parse.
QStringList DesktopCommand(const QString &exec, const QString &target);
