#pragma once
// The few operating-system services the windows need: the user's home
// folder, a file or folder choice, the wait cursor, deleting a folder tree,
// the path separator and whether a spreadsheet program is available.

#include <QFlags>
#include <QString>

// Options of the open-file dialog that callers add or remove (only these
// are used).
enum class FileDialogOption {
    FileMustExist = 0x1,   // only an existing file can be chosen
    PathMustExist = 0x2,   // only a file in an existing folder
    ShowHidden = 0x4,      // hidden files are listed
};
Q_DECLARE_FLAGS(FileDialogOptions, FileDialogOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileDialogOptions)

// The user's home folder with a trailing separator (created if missing);
// empty when the system names none. Never the file-system root.
QString GetSpecialFolderPath();

// A folder dialog (folder = true) or an open-file dialog with `filter` in the
// definitions' form ("Csv|*.csv|Alle|*.*"), starting in `initialFolder`. The
// default options are PathMustExist; `add` and `remove` change them. Returns
// the chosen path, trimmed, or the empty text when cancelled.
QString ChooseFileOrFolder(bool folder, const QString &filter, const QString &initialFolder,
                           FileDialogOptions add = {}, FileDialogOptions remove = {});
// The definitions' filter text as a Qt filter: "Csv|*.csv" gives "Csv (*.csv)".
QString QtFileFilter(const QString &filter);

// Sets the application's cursor (Qt::ArrowCursor: back to normal) and lets
// pending events other than user input run once, so it shows at once.
void SetScreenCursor(Qt::CursorShape cursor);

// Deletes the folder with everything in it; true when all of it is gone. A
// part that cannot be deleted keeps the folder (and the result is false).
// Symbolic links are removed as links: nothing outside the tree is touched,
// and a link given as the folder itself is removed without its target.
bool DeleteFolderTree(const QString &folder);

// The platform's path separator ("/" here, "\" on Windows).
QString PathSeparator();

// Whether a spreadsheet program is installed. The two spreadsheet
// identifiers the program asks for ("Excel.Application",
// "com.sun.star.ServiceManager") are answered by whether LibreOffice
// ("soffice" or "libreoffice") is on the PATH; any other identifier is not
// registered.
bool IsProgIdRegistered(const QString &progId);
