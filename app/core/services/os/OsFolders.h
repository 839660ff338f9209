#pragma once
// Folders and programs of the operating system that the program's logic
// needs without any window: the user's home folder, deleting a folder tree,
// the path separator and whether a spreadsheet program is available.

#include <QString>

// The user's home folder with a trailing separator (created if missing);
// empty when the system names none. Never the file-system root.
QString GetSpecialFolderPath();

// Deletes the folder with everything in it; true when all of it is gone. A
// part that cannot be deleted keeps the folder (and the result is false).
// Symbolic links are removed as links: nothing outside the tree is touched,
// and a link given as the folder itself is removed without its target.
bool DeleteFolderTree(const QString &folder);

// The platform's path separator ("/" here, "\" on Windows).
QString PathSeparator();

// Whether a spreadsheet program is installed under the identifier the
// program asks for: LibreOffice on the PATH (Platform::IsOfficeInstalled)
// stands in for both "Excel.Application" and "com.sun.star.ServiceManager";
// any other identifier is not installed.
bool IsProgIdRegistered(const QString &progId);
