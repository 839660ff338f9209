#include "core/services/SafeFile.h"

#include "core/services/os/FileServices.h"
#include "core/services/os/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rights of a new file when there is none to take over: the owner reads
// and writes, everybody else reads (what a file saved by hand usually gets).
constexpr mode_t kNewFileMode = 0644;

int errorOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

int writeAll(int handle, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(handle, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errorOr(EIO);
        }
        if (written == 0)
            return ENOSPC; // a regular file that takes nothing more is full
        data += written;
        size -= written;
    }
    return 0;
}

// The rename itself lives in the folder's entry: synced too, or a power cut
// may bring back the previous file (or none) after the program said done.
void syncFolderOf(const QByteArray &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    Platform::SyncToDisk(handle);
    ::close(handle);
}

mode_t rightsFor(const QByteArray &target)
{
    struct stat info {};
    if (::stat(target.constData(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return kNewFileMode;
}

} // namespace

QString ScratchFileTemplate(const QString &path)
{
    const QFileInfo target(path);
    return target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName()));
}

int CommitScratchFile(int handle, const QString &scratchPath, const QString &path)
{
    const QByteArray scratch = QFile::encodeName(scratchPath);
    const QByteArray target = QFile::encodeName(path);
    int error = Platform::SyncToDisk(handle);
    if (error == 0 && ::fchmod(handle, rightsFor(target)) != 0)
        error = errorOr(EIO);
    // rename() replaces the target in one step: a reader sees the old file or
    // the new one, never a part.
    if (error == 0 && ::rename(scratch.constData(), target.constData()) != 0)
        error = errorOr(EIO);
    if (error != 0) {
        ::unlink(scratch.constData());
        return error;
    }
    syncFolderOf(target);
    return 0;
}

int WriteFileWhole(const QString &wanted, const QByteArray &bytes, ExistingFile existing)
{
    // A link stays a link: the file it points to is the one replaced.
    const QFileInfo info(wanted);
    const QString path = info.isSymLink() ? info.symLinkTarget() : wanted;
    const QByteArray target = QFile::encodeName(path);
    if (existing == ExistingFile::Keep && QFileInfo::exists(path))
        return 0;
    QByteArray scratch = QFile::encodeName(ScratchFileTemplate(path));
    errno = 0;
    const int handle = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (handle < 0)
        return errorOr(EIO);
    ::flock(handle, LOCK_EX);

    int error = writeAll(handle, bytes.constData(), bytes.size());
    if (error != 0) {
        ::unlink(scratch.constData());
        ::close(handle);
        return error;
    }
    if (existing == ExistingFile::Replace) {
        error = CommitScratchFile(handle, QFile::decodeName(scratch), path);
    } else {
        error = Platform::SyncToDisk(handle);
        if (error == 0 && ::fchmod(handle, kNewFileMode) != 0)
            error = errorOr(EIO);
        // link() never replaces: a file that another process placed
        // meanwhile stays. A file system without hard links takes the
        // rename, after one more look.
        if (error == 0 && ::link(scratch.constData(), target.constData()) != 0 && errno != EEXIST) {
            if (QFileInfo::exists(path))
                error = 0;
            else if (::rename(scratch.constData(), target.constData()) != 0)
                error = errorOr(EIO);
        }
        ::unlink(scratch.constData());
        if (error == 0)
            syncFolderOf(target);
    }
    // close() can report a write the sync did not (some network file
    // systems); the file is in place by then, so only a sync error counts.
    ::close(handle);
    return error;
}

QString FileWriteAdvice(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("Bitte Platz auf dem Datenträger schaffen oder einen anderen Ordner wählen und es "
                              "dann noch einmal versuchen.");
    case EFBIG:
        return QStringLiteral("Die Grenze der Dateigröße, mit der das Programm gestartet wurde, ist zu klein "
                              "(oder der Datenträger nimmt so große Dateien nicht auf): Bitte das Programm ohne "
                              "diese Grenze starten (ulimit -f unlimited) oder einen anderen Ordner wählen und es "
                              "dann noch einmal versuchen.");
    case EROFS:
    case EACCES:
    case EPERM:
        return QStringLiteral("Bitte einen Ordner wählen, in den geschrieben werden darf, oder die Rechte prüfen.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Bitte einen vorhandenen Ordner wählen.");
    case EIO:
        return QStringLiteral("Bitte den Datenträger prüfen (bei einem Netzlaufwerk oder USB-Stick: ob er noch "
                              "verbunden ist) und es dann noch einmal versuchen.");
    default:
        return QStringLiteral("Bitte den Ordner und den Platz auf dem Datenträger prüfen und es dann noch einmal "
                              "versuchen.");
    }
}

QString FileWriteFailedText(const QString &path, int errorNumber)
{
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden. %2 %3 Eine vorige Datei dieses Namens "
                          "bleibt, wie sie war.")
        .arg(QDir::toNativeSeparators(path), FileWriteErrorText(errorNumber), FileWriteAdvice(errorNumber));
}

int LikelyWriteError(int errorNumber)
{
    rlimit fileSize{};
    if (errorNumber == 0 && ::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY)
        return EFBIG;
    return errorNumber;
}
