#pragma once
// What the program asks of the operating system, behind one interface: file
// locks and syncing, opening documents and web addresses with the desktop's
// programs, running programs, the user's folders and language. Each platform
// has its own implementation file (PlatformLinux.cpp, with the desktop's
// program lists in DesktopApplicationsLinux.cpp); the rest of the program
// reaches the system only through this folder: these functions, and the
// services built on them for the program's messages (FileServices.h) and its
// folders (OsFolders.h). What shows a window is in core/widgets/OsServices.h.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Platform {

// Why a file cannot be written over right now.
enum class FileLockState {
    Free,           // exists and nothing stands in the way
    Missing,        // does not exist: nothing to protect
    CannotOpen,     // cannot be opened for reading and writing (rights, a folder)
    LockedByOther,  // another open file holds a byte-range lock on it
    OfficeLockFile, // an office suite's ".~lock.<name>#" stands beside it
    OpenForWriting, // another program holds it open for writing, without a lock
};

// Probes the file without changing it and without showing anything.
//
// What Linux cannot show: a writer among the processes of another user (their
// open files cannot be inspected, unless we are the superuser), a writer on
// another computer sharing the file over a network file system, a program
// that opens, writes and closes the file each time it saves (it holds nothing
// open in between), and a program that writes through a shared memory mapping
// after closing its descriptor.
FileLockState ProbeFileLock(const QString &path);

// Forces what was written to the open file `handle` onto the disk; 0 when it
// got there, else the error number (a full disk or a lost network share may
// show only now).
int SyncToDisk(int handle);

// Opens a document or folder with the desktop's default program for it (a folder
// in the file manager). The desktop's opener runs as a process of its own and
// is given a short while (two seconds) to report: true when it ends without
// error or is still running then (it runs the viewer itself); else false, with
// a reason in German that tells "no program for this type" (and what to
// install) from "the program could not be started" (with what the program
// wrote to its error stream). Without a session bus (a bare X server, ssh -X)
// a program the desktop lists with its single-instance option fails in the
// opener; it is then started directly, without that option, and given the
// same while. Never waits for the viewer to be closed. Meanwhile the window
// paints, and user input waits.
bool OpenWithDefaultProgram(const QString &path, QString *errorText = nullptr);

// Opens a web address with the desktop's handler for it, as
// OpenWithDefaultProgram opens a document (no browser: what to install).
bool OpenWebAddress(const QUrl &url, QString *errorText = nullptr);

// True when `file` is something to run (an executable file, or a program name
// found on the search path) rather than a document to open.
bool IsRunnableProgram(const QString &file);

struct ProgramRun {
    bool started = false;  // the program was started
    bool finished = false; // it ended while we waited
    bool crashed = false;  // it ended abnormally
    int exitCode = -1;     // valid when finished and not crashed
    QString errorText;     // the system's text when it could not be started or crashed
};

// Starts a program. With wait, keeps the interface's events flowing until the
// program ends or the application quits; a program still running when the
// application quits is left running.
ProgramRun RunProgram(const QString &program, const QStringList &arguments, bool wait);

// The user's home folder; empty when the system names none (never the root).
QString HomeFolder();

// The user's documents folder: on Linux XDG_DOCUMENTS_DIR of the user-dirs
// settings (${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs) when it names a
// folder that exists, else the home folder; empty when there is neither.
QString DocumentsFolder();

// The language of the program's texts, as the locale a started program is
// given ("de_DE").
inline constexpr const char *ProgramLocale = "de_DE";

// The environment of every program started for the user (the desktop's
// opener and what it starts, a program run directly, the office): this
// process's, with the program's language for the menus and dialogs the user
// meets there (LANGUAGE and LC_MESSAGES name ProgramLocale, LC_MESSAGES only
// where the machine has that locale; LC_ALL, which would override them, is
// handed on as LANG, so the user's formats stay).
// This process's own environment is not changed.
QProcessEnvironment UserProgramEnvironment();

// Whether LibreOffice, the office suite the program drives for workbooks,
// is installed: "soffice" or "libreoffice" on the PATH.
bool IsOfficeInstalled();

// The user's interface language as a lower-case two-letter code.
QString UserLanguageCode();

// Makes `localeName` ("de_DE") the locale Qt takes for the system's (the dates
// and sizes in Qt's file dialogs follow it), whatever the user's settings
// are. Qt reads the system locale once, while the application object is made:
// call this before. Neither the C library's locale nor the environment that
// programs started from here inherit is changed.
void FixQtSystemLocale(const char *localeName);

// Makes a write beyond the process's file-size limit fail with an error (as
// on a full disk: EFBIG) instead of ending the program by a signal. Called
// once at start by each program.
void IgnoreFileSizeSignal();

// The system's text for an error number of the C library.
QString SystemErrorText(int errorNumber);

} // namespace Platform
