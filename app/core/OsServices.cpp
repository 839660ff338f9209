/*
 * Wraps the operating-system services the windows use: the home folder, Qt's file and folder
 * dialog, the application's override cursor, recursive deletion and a check for a spreadsheet
 * program. The file dialog converts the definitions' pipe-separated filter into Qt's form through
 * QtFileFilter. Folder deletion works on std::filesystem paths without following symbolic links
 * and goes depth first, so each folder is emptied before it is removed. Each cursor change flushes
 * pending events other than user input so the new shape shows at once.
 */
#include "core/OsServices.h"

#include "core/Platform.h"
#include "core/Texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>

#include <filesystem>
#include <system_error>

QString GetSpecialFolderPath()
{
    const QString home = Platform::HomeFolder();
    // An empty home folder or the root is refused, so the result is never the file-system root.
    if (home.isEmpty() || QDir(home).isRoot())
        return {};
    if (!QDir().mkpath(home))
        return {};
    QString path = QDir::toNativeSeparators(QDir::cleanPath(home));
    // For example, a home of "/home/u" gives "/home/u/", and a path that already ends in the
    // separator gets no second one.
    if (!path.endsWith(PathSeparator()))
        path += PathSeparator();
    return TrimBlanks(path);
}

QString QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read as description and pattern pairs: "Csv|*.csv;*.txt|Alle|*.*" gives "Csv
    // (*.csv *.txt);;Alle (*.*)", and a last part without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    // A text with no pair at all, such as "*.csv", is passed through unchanged as a single filter.
    if (filters.isEmpty() && !filter.isEmpty())
        filters.append(filter);
    return filters.join(QStringLiteral(";;"));
}

QString ChooseFileOrFolder(bool folder, const QString &filter, const QString &initialFolder,
                           FileDialogOptions add, FileDialogOptions remove)
{
    QFileDialog dialog(QApplication::activeWindow(), QString(), initialFolder);
    // Qt's own dialog behaves the same on every desktop (and can be driven by
    // the tests); the options below need it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        FileDialogOptions options = FileDialogOption::PathMustExist;
        options |= add;
        // The removals are applied after the additions, so an option named in both ends up off.
        options &= ~remove;
        dialog.setFileMode(options.testFlag(FileDialogOption::FileMustExist) ? QFileDialog::ExistingFile
                                                                             : QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (options.testFlag(FileDialogOption::ShowHidden))
            dialog.setFilter(dialog.filter() | QDir::Hidden);
        if (!filter.isEmpty())
            dialog.setNameFilter(QtFileFilter(filter));
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : TrimBlanks(QDir::toNativeSeparators(chosen.first()));
}

void SetScreenCursor(Qt::CursorShape cursor)
{
    if (cursor == Qt::ArrowCursor) {
        // The arrow pops every pushed override cursor. Other shapes replace the top one, so
        // repeated wait calls never stack up.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    } else if (QApplication::overrideCursor()) {
        QApplication::changeOverrideCursor(QCursor(cursor));
    } else {
        QApplication::setOverrideCursor(QCursor(cursor));
    }
    // User input stays queued: a click during a long operation must not start
    // a second one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

namespace fs = std::filesystem;

// Deletes what `path` names without following links; true when it is gone.
bool removeEntry(const fs::path &path)
{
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
    // The path goes through the local file-name encoding so that names with non-ASCII characters
    // reach the file system.
    const fs::path path(QFile::encodeName(QDir::cleanPath(folder)).toStdString());
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // A path that does not exist, or cannot be checked, gives false instead of counting as already
    // gone.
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
    if (progId != QStringLiteral("Excel.Application")
        && progId != QStringLiteral("com.sun.star.ServiceManager"))
        return false;
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        || !QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty();
}
