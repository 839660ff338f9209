#include "core/widgets/OsServices.h"

#include "core/services/os/FileServices.h"
#include "core/services/os/Platform.h"
#include "core/services/struktur.h"
#include "core/services/Texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QStandardPaths>
#include <QStringList>

QString QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    if (filters.isEmpty() && !filter.isEmpty())
        filters.append(filter);
    return filters.join(QStringLiteral(";;"));
}

namespace {

// The folder the last file dialog was closed in with a choice, while the
// program runs.
QString &LastUsedFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void RememberFileDialogFolder(const QString &folder) { LastUsedFolder() = folder; }

QString FileDialogStartFolder(const QString &wanted)
{
    // Only a folder that exists: Qt's dialog would split any other path into a
    // folder somewhere above and a file name, and show that name filled in.
    for (const QString &candidate : {wanted, LastUsedFolder(), PrgConf.DataFolder, Platform::HomeFolder()}) {
        const QString path = TrimBlanks(candidate);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return QDir(path).absolutePath();
    }
    return QDir::rootPath();
}

QString SaveDialogStartFolder()
{
    for (const QString &candidate : {LastUsedFolder(), Platform::DocumentsFolder()}) {
        const QString path = TrimBlanks(candidate);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return QDir(path).absolutePath();
    }
    const QString home = Platform::HomeFolder();
    return home.isEmpty() ? FileDialogStartFolder(QString()) : QDir(home).absolutePath();
}

void FitFileDialogColumns(QFileDialog *dialog)
{
    auto *files = dialog ? dialog->findChild<QFileSystemModel *>() : nullptr;
    auto *view = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
    if (!files || !view)
        return;
    // Columns only grow: a folder with shorter texts keeps them where the
    // user found them, and a width the user widened stays.
    const auto fit = [view] {
        for (const int column : {1, 2}) {
            const int before = view->columnWidth(column);
            view->resizeColumnToContents(column);
            if (view->columnWidth(column) < before)
                view->setColumnWidth(column, before);
        }
    };
    // The sizes and types arrive from the dialog's background reader after
    // the folder is listed.
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, fit);
    QObject::connect(files, &QAbstractItemModel::dataChanged, view, fit);
}

QString ChooseFileOrFolder(bool folder, const QString &filter, const QString &initialFolder,
                           FileDialogOptions add, FileDialogOptions remove)
{
    QFileDialog dialog(QApplication::activeWindow(), QString(), FileDialogStartFolder(initialFolder));
    // Qt's own dialog behaves the same on every desktop (and can be driven by
    // the tests); the options below need it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    FitFileDialogColumns(&dialog);
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        FileDialogOptions options = FileDialogOption::PathMustExist;
        options |= add;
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
    if (chosen.isEmpty())
        return {};
    RememberFileDialogFolder(folder ? chosen.first() : QFileInfo(chosen.first()).absolutePath());
    return TrimBlanks(QDir::toNativeSeparators(chosen.first()));
}

bool ShellOpenAndWait(QWidget *owner, bool wait, const QString &file, const QString &parameters)
{
    Q_UNUSED(owner); // the Linux desktop's openers show no dialogs of ours
    return RunOrOpen(wait, file, parameters);
}

void SetScreenCursor(Qt::CursorShape cursor)
{
    if (cursor == Qt::ArrowCursor) {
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

