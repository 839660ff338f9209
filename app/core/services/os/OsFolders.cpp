/*
 * Derives the user's home folder path with a trailing separator, deletes folder trees through
 * std::filesystem without following symbolic links, gives the path separator, and answers the
 * spreadsheet-identifier check through Platform::IsOfficeInstalled.
 */
#include "core/services/os/OsFolders.h"

#include "core/services/os/Platform.h"
#include "core/services/Texts.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

QString GetSpecialFolderPath()
{
    const QString home = Platform::HomeFolder();
    // An empty home or the root is refused, and so is a home that cannot be created; each of these
    // gives an empty path.
    if (home.isEmpty() || QDir(home).isRoot())
        return {};
    if (!QDir().mkpath(home))
        return {};
    QString path = QDir::toNativeSeparators(QDir::cleanPath(home));
    if (!path.endsWith(PathSeparator()))
        path += PathSeparator();
    return TrimBlanks(path);
}

namespace {

namespace fs = std::filesystem;

// Deletes what `path` names without following links; true when it is gone.
bool removeEntry(const fs::path &path)
{
    // symlink_status examines a link itself, so a link is removed as a link and its target is
    // never entered. An entry that is already gone counts as removed.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (error)
        return false;
    if (fs::is_directory(status)) {
        bool all = true;
        fs::directory_iterator it(path, error);
        if (error)
            return false;
        for (const fs::directory_entry &entry : it)
            all = removeEntry(entry.path()) && all;
        if (!all)
            return false;
    }
    return fs::remove(path, error) && !error;
}

} // namespace

bool DeleteFolderTree(const QString &folder)
{
    if (TrimBlanks(folder).isEmpty())
        return false;
    // The cleaned path is turned into the file system's native bytes before std::filesystem sees
    // it.
    const fs::path path(QFile::encodeName(QDir::cleanPath(folder)).toStdString());
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // Unlike removeEntry, a path that does not exist gives false here. A cleaned "/" equals its
    // own root_path and is refused on the next line.
    if (error || !fs::exists(status))
        return false;
    // Never the root of the file system.
    if (fs::is_directory(status) && path == path.root_path())
        return false;
    return removeEntry(path);
}

QString PathSeparator() { return QString(QDir::separator()); }

bool IsProgIdRegistered(const QString &progId)
{
    // Only these two identifiers can ever be reported as installed.
    if (progId != QStringLiteral("Excel.Application") && progId != QStringLiteral("com.sun.star.ServiceManager"))
        return false;
    return Platform::IsOfficeInstalled();
}
