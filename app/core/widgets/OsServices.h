#pragma once
// The operating-system services that show something: a file or folder
// choice, the wait cursor, and a program or document opened on behalf of a
// window. The widget-free ones (home folder, deleting a
// folder tree, the spreadsheet program) are in core/services/os/OsFolders.h.

#include "core/services/os/OsFolders.h"

#include <QFlags>
#include <QString>

class QFileDialog;

class QWidget;

// Options of the open-file dialog that callers add or remove (only these
// are used).
enum class FileDialogOption {
    FileMustExist = 0x1,   // only an existing file can be chosen
    PathMustExist = 0x2,   // only a file in an existing folder
    ShowHidden = 0x4,      // hidden files are listed
};
Q_DECLARE_FLAGS(FileDialogOptions, FileDialogOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileDialogOptions)

// Widens the size and type columns of Qt's file dialog to the texts of the
// folder shown: Qt measures them on English samples ("128.88 GB",
// "mp3Folder"), narrower than the German sizes and file types.
void FitFileDialogColumns(QFileDialog *dialog);

// A folder dialog (folder = true) or an open-file dialog with `filter` in the
// definitions' form ("Csv|*.csv|Alle|*.*"), starting in FileDialogStartFolder
// (`initialFolder`) with no file name filled in. The
// default options are PathMustExist; `add` and `remove` change them. Returns
// the chosen path, trimmed, or the empty text when cancelled.
QString ChooseFileOrFolder(bool folder, const QString &filter, const QString &initialFolder,
                           FileDialogOptions add = {}, FileDialogOptions remove = {});
// Where a file dialog opens: `wanted` when it is an existing folder, else the
// folder last chosen in a file dialog of this program, else the data folder,
// else the home folder.
QString FileDialogStartFolder(const QString &wanted);
// Where a dialog that saves a document for the user (a report as PDF or CSV)
// opens: the folder last chosen in a file dialog of this program, else the
// user's documents folder, else the home folder; never the data folder, which
// is hidden from the user's file manager.
QString SaveDialogStartFolder();
// Notes `folder` as the one last chosen in a file dialog (dialogs of their own,
// such as a save dialog, call it when the user chose a file).
void RememberFileDialogFolder(const QString &folder);
// The definitions' filter text as a Qt filter: "Csv|*.csv" gives "Csv (*.csv)".
QString QtFileFilter(const QString &filter);

// RunOrOpen (core/services/os/FileServices.h) on behalf of the window `owner`:
// a Windows shell parents the dialogs it shows meanwhile to it.
bool ShellOpenAndWait(QWidget *owner, bool wait, const QString &file,
                      const QString &parameters = {});

// Sets the application's cursor (Qt::ArrowCursor: back to normal) and lets
// pending events other than user input run once, so it shows at once.
void SetScreenCursor(Qt::CursorShape cursor);
