/*
 * Writes whole files through a ScratchFile and turns error numbers into German texts for the user.
 * WriteFileWhole writes the bytes into the scratch file beside the target and then either commits
 * it over the target or commits it only where no file of that name exists. Any failure returns the
 * error number, and the scratch object removes its file. FileWriteFailedText puts the path, the
 * error's text and FileWriteAdvice's advice into one message.
 */
#include "core/services/SafeFile.h"

#include "core/services/os/FileServices.h"
#include "core/services/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Loops over partial writes: with size 10 and a write that takes 4, the next call writes the
// remaining 6 from data+4. An interrupted call is retried, and 0 means every byte was taken.
int writeAll(int handle, const char *data, qint64 size)
{
    while (size > 0) {
        errno = 0;
        const ssize_t written = ::write(handle, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // A failed write that leaves errno at 0 is reported as EIO, so the caller never sees 0
            // for a failure.
            return errno != 0 ? errno : EIO;
        }
        if (written == 0)
            return ENOSPC; // a regular file that takes nothing more is full
        data += written;
        size -= written;
    }
    return 0;
}

} // namespace

int WriteFileWhole(const QString &wanted, const QByteArray &bytes, ExistingFile existing)
{
    // With Keep, an existing target means success without writing anything; a file that appears
    // later is still kept by the link-based commit below.
    if (existing == ExistingFile::Keep && QFileInfo::exists(wanted))
        return 0;
    ScratchFile scratch(wanted);
    if (scratch.error() != 0)
        return scratch.error();
    // Returning here leaves the scratch file to the ScratchFile destructor, which discards it.
    if (const int error = writeAll(scratch.handle(), bytes.constData(), bytes.size()); error != 0)
        return error; // the scratch file goes with the object
    // Replace renames the scratch file over the target; Keep links it, so a file placed meanwhile
    // stays.
    return existing == ExistingFile::Replace ? scratch.commit() : scratch.commitKeepingExisting();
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
    // The last sentence is fixed, because every failure path above leaves the earlier file
    // untouched.
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden. %2 %3 Eine vorige Datei dieses Namens "
                          "bleibt, wie sie war.")
        .arg(QDir::toNativeSeparators(path), FileWriteErrorText(errorNumber), FileWriteAdvice(errorNumber));
}

int LikelyWriteError(int errorNumber)
{
    rlimit fileSize{};
    // EFBIG is chosen only when no error number came with the failure and a finite soft file-size
    // limit is set; any given number passes through unchanged.
    if (errorNumber == 0 && ::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY)
        return EFBIG;
    return errorNumber;
}
