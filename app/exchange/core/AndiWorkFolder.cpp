// The folders a run makes for itself, and their removal: at the end of the
// run, and by a later run when a killed one could not.
#include "exchange/core/AndiWorkFolder.h"

#include "exchange/core/AndiExchange.h"

#include "core/services/os/FileServices.h"
#include "core/services/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr char kMarkName[] = ".didud-arbeitsordner";
constexpr char kMarkText[] = "Arbeitsordner von didud: wird vom Programm entfernt.\n";

// A file that no living run holds: the run that made it was ended from
// outside. With `text`, only a file that starts with it (a mark, not a file
// the user named alike). A file that cannot be opened counts as held.
bool IsAbandoned(const QString &path, const char *text = nullptr)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (handle < 0)
        return false;
    bool ours = true;
    if (text) {
        const size_t length = std::strlen(text);
        std::vector<char> start(length);
        ours = ::read(handle, start.data(), length) == ssize_t(length) && std::memcmp(start.data(), text, length) == 0;
    }
    const bool free = ours && ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    ::close(handle);
    return free;
}

void Step(const std::function<void()> &afterEachStep)
{
    if (afterEachStep)
        afterEachStep();
}

// Empties the real folder `folder` depth first; with `markLast`, its mark
// goes after everything else in it. A link is removed as a link, never
// followed.
void RemoveContents(const QString &folder, bool markLast, const std::function<void()> &afterEachStep)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (markLast && names.removeOne(QLatin1String(kMarkName)))
        names.append(QLatin1String(kMarkName));
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat status;
        if (::lstat(encoded.constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            RemoveContents(path, false, afterEachStep);
            if (::rmdir(encoded.constData()) == 0)
                Step(afterEachStep);
        } else if (::unlink(encoded.constData()) == 0) {
            Step(afterEachStep);
        }
    }
}

// Gives `folder` its removal name beside itself; the new path, or empty
// when it cannot be renamed. A name taken by a folder with contents or by a
// file is skipped (rename refuses both); an empty folder under a removal
// name is one of ours with nothing left in it and may be replaced.
QString RenameForRemoval(const QString &folder)
{
    const QFileInfo info(folder);
    const QString base = info.absolutePath() + u'/' + QLatin1String(kRemovalPrefix) + info.fileName();
    const QByteArray from = QFile::encodeName(folder);
    for (int n = 0; n < 100; ++n) {
        const QString candidate = n == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
        if (::rename(from.constData(), QFile::encodeName(candidate).constData()) == 0)
            return candidate;
        if (errno != ENOTEMPTY && errno != EEXIST && errno != ENOTDIR && errno != EISDIR)
            break;
    }
    return {};
}

} // namespace

FolderMark::FolderMark(const QString &folder)
{
    // Made under another name and locked before it gets its own: a mark
    // under its name is always held while its run lives, so another run
    // never takes a folder in use for a leftover.
    const QString mark = QDir(folder).filePath(QLatin1String(kMarkName));
    const QString pending = mark + QStringLiteral(".neu");
    const QByteArray pendingName = QFile::encodeName(pending);
    m_handle = ::open(pendingName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_handle < 0)
        return;
    if (::flock(m_handle, LOCK_EX) != 0 || ::write(m_handle, kMarkText, sizeof kMarkText - 1) < 0
        || ::rename(pendingName.constData(), QFile::encodeName(mark).constData()) != 0) {
        ::unlink(pendingName.constData());
        ::close(m_handle);
        m_handle = -1;
    }
}

FolderMark::~FolderMark()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

void RemoveMarkedFolder(const QString &folder, const std::function<void()> &afterEachStep)
{
    // A kill between two steps must leave a folder a later run knows for
    // ours: under the removal name once renamed, by the mark (removed last)
    // when the folder keeps its own name.
    QString removing = folder;
    if (!QFileInfo(folder).fileName().startsWith(QLatin1String(kRemovalPrefix))) {
        const QString renamed = RenameForRemoval(folder);
        if (!renamed.isEmpty()) {
            removing = renamed;
            Step(afterEachStep);
        }
    }
    RemoveContents(removing, true, afterEachStep);
    if (::rmdir(QFile::encodeName(removing).constData()) == 0)
        Step(afterEachStep);
}

void RemoveLeftoverFolders(const QString &parent, const QString &nameFilter)
{
    // Links are never followed: a leftover is a folder of its own here.
    QStringList filters = nameFilter.isEmpty() ? QStringList() : QStringList(nameFilter);
    if (!filters.isEmpty())
        filters.append(QLatin1String(kRemovalPrefix) + u'*');
    const QStringList names =
        QDir(parent).entryList(filters, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString folder = QDir(parent).filePath(name);
        const QString mark = QDir(folder).filePath(QLatin1String(kMarkName));
        const QFileInfo markInfo(mark);
        const bool marked = markInfo.isFile() && !markInfo.isSymLink();
        // Under its removal name a folder may have lost its mark already; a
        // mark still held there is a living run's, busy removing it.
        const bool leftover = name.startsWith(QLatin1String(kRemovalPrefix))
            ? !markInfo.exists() || (marked && IsAbandoned(mark, kMarkText))
            : marked && IsAbandoned(mark, kMarkText);
        if (leftover)
            RemoveMarkedFolder(folder);
    }
}

void RemoveLeftoverFiles(const QString &folder, const QString &nameFilter)
{
    const QStringList names =
        QDir(folder).entryList({nameFilter}, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        if (IsAbandoned(path))
            QFile::remove(path);
    }
}

bool HoldScratchFile(int handle)
{
    return ::flock(handle, LOCK_EX) == 0;
}

WorkFolder::WorkFolder(const QString &wanted, Naming naming)
{
    const QString base = QFileInfo(QDir::cleanPath(wanted)).absoluteFilePath();
    int error = 0; // why the last folder could not be made
    if (naming == Naming::RandomSuffix) {
        QByteArray name = QFile::encodeName(base) + "XXXXXX";
        errno = 0;
        error = ::mkdtemp(name.data()) ? 0 : errno;
        if (error == 0) {
            m_path = QFile::decodeName(name);
            m_mark = std::make_unique<FolderMark>(m_path);
            return;
        }
    } else {
        // mkdir fails on an existing name, so a folder made here is this
        // run's own even when another process takes a name at the same moment.
        for (int n = 0; n < 1000; ++n) {
            const QString candidate = n == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
            const QFileInfo info(candidate);
            if (info.exists() || info.isSymLink())
                continue;
            if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0) {
                m_path = candidate;
                m_mark = std::make_unique<FolderMark>(candidate);
                return;
            }
            error = errno;
            if (!QFileInfo(candidate).exists())
                break;
        }
    }
    throw ExchangeError(QStringLiteral("Der Arbeitsordner %1 kann nicht angelegt werden. %2 %3")
                            .arg(QDir::toNativeSeparators(base), FileWriteErrorText(error), FileWriteAdvice(error)));
}

WorkFolder::~WorkFolder()
{
    // The mark is held until the folder is gone.
    RemoveMarkedFolder(m_path);
    m_mark.reset();
}
