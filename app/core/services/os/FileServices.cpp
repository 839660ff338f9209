/*
 * Opening a document or web address goes through one replaceable opener held in a function-local
 * static, and falls back to the Platform functions while that opener is empty. The public
 * functions add the checks and messages around those calls: TryOpenDocument and OpenManual test
 * that the path exists and report through ShowCannotOpen, and RunOrOpen sends programs to
 * Platform::RunProgram and everything else to the same opener. IsFileLocked turns
 * Platform::ProbeFileLock's verdict into a message. The rest maps error numbers to German text and
 * throttles event processing.
 */
#include "core/services/os/FileServices.h"

#include "core/services/Messages.h"
#include "core/services/os/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>

namespace {

// Created empty on first use and shared by every caller in the process; it stays empty until
// SetDocumentOpener installs one.
DocumentOpener &CurrentOpener()
{
    static DocumentOpener opener;
    return opener;
}

bool OpenDocument(const QString &path, QString *errorText)
{
    const DocumentOpener &opener = CurrentOpener();
    // An empty std::function tests false, so with no opener installed the desktop's default
    // program is used.
    return opener ? opener(path, errorText) : Platform::OpenWithDefaultProgram(path, errorText);
}

// A web address is no file: the platform's file opening would refuse it as
// missing.
bool OpenAddress(const QUrl &url, QString *errorText)
{
    const DocumentOpener &opener = CurrentOpener();
    // An installed opener gets the fully encoded address in its path argument, so a test opener
    // records addresses and files through the same callback.
    return opener ? opener(url.toString(QUrl::FullyEncoded), errorText) : Platform::OpenWebAddress(url, errorText);
}

} // namespace

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    // The current opener is moved out before the new one is assigned, so the caller
    // (ScopedDocumentOpener) can restore it later; passing an empty opener returns to the
    // platform's.
    DocumentOpener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

bool IsFileLocked(const QString &path)
{
    // The switch has no default: only Free and Missing count as unlocked, and every other state
    // falls through to the message below.
    switch (Platform::ProbeFileLock(path)) {
    case Platform::FileLockState::Free:
    case Platform::FileLockState::Missing:
        return false;
    case Platform::FileLockState::CannotOpen:
    case Platform::FileLockState::LockedByOther:
    case Platform::FileLockState::OfficeLockFile:
    case Platform::FileLockState::OpenForWriting:
        break;
    }
    // The message is shown on every call that finds a lock, with the path exactly as the caller
    // gave it.
    ShowMessageKind(QStringLiteral("Datei ") + path + QStringLiteral(" gesperrt!"),
                    MessageKind::Error);
    return true;
}

void ShowCannotOpen(const QString &path, const QString &reason, MessageKind kind)
{
    // The path is shown with native separators; the reason gets its own line only when it is not
    // empty.
    QString text = MessageText(Msg::CannotOpen) + QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    ShowMessageKind(text, kind);
}

void TryOpenDocument(const QString &path, const QString &whenMissing)
{
    // An empty path has nothing to name, so only the bare message is shown.
    if (path.isEmpty()) {
        ShowMessageNumber(Msg::CannotOpen, MessageKind::Info);
        return;
    }
    // Desktop openers report success for a path that does not exist, so the
    // existence is checked here.
    if (!QFileInfo::exists(path)) {
        ShowCannotOpen(path, whenMissing.isEmpty() ? QStringLiteral("Diese Datei oder dieser Ordner fehlt.")
                                                   : whenMissing);
        return;
    }
    QString reason;
    // The opener's reason, if it gives one, is appended under the path.
    if (!OpenDocument(path, &reason))
        ShowCannotOpen(path, reason);
}

void OpenManual(const QString &folder)
{
    // With an empty folder the result is the bare file name, which is resolved against the current
    // directory.
    const QString path = QDir(folder).filePath(QLatin1String(kManualFileName));
    // The build writes the manual into the program folder; a folder of that
    // name is no manual (TryOpenDocument would open it).
    const QString missing = QStringLiteral("Das Handbuch fehlt im Programmordner. Bauen Sie das Programm neu "
                                           "(scripts/run.sh), oder legen Sie die Datei dorthin.");
    // isFile is false both for a missing path and for a folder of that name, so both get the
    // rebuild hint without opening anything.
    if (!QFileInfo(path).isFile()) {
        ShowCannotOpen(path, missing);
        return;
    }
    TryOpenDocument(path, missing);
}

bool OpenWebAddress(const QString &address, QString *errorText)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        if (errorText)
            *errorText = QStringLiteral("Das ist keine Web-Adresse: Nur Adressen mit http:// oder https:// werden "
                                        "geöffnet.");
        return false;
    }
    return OpenAddress(url, errorText);
}

bool RunOrOpen(bool wait, const QString &file, const QString &parameters)
{
    // Parameters are split with QProcess's command quoting and are passed only to programs; for a
    // document they are ignored.
    if (Platform::IsRunnableProgram(file)) {
        const Platform::ProgramRun run =
            Platform::RunProgram(file, QProcess::splitCommand(parameters), wait);
        // A program that cannot start or that crashes shows the system's text. Not waited for, it
        // counts as success once started; waited for and ending with code 2, it gives false
        // without a message.
        if (!run.started || run.crashed) {
            ShowMessageKind(run.errorText, MessageKind::Error);
            return false;
        }
        // Still running (not waited for, or the application quits): it started.
        return !run.finished || run.exitCode == 0;
    }

    // A document or folder: its program belongs to the desktop and cannot be
    // waited for; success means the desktop accepted it.
    QString errorText;
    // A missing or empty path is reported with the system's own text for ENOENT before the opener
    // is asked.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ShowMessageKind(Platform::SystemErrorText(ENOENT), MessageKind::Error);
        return false;
    }
    if (!OpenDocument(file, &errorText)) {
        // %1 takes the file as given and %2 the opener's reason, which may be empty.
        ShowMessageKind(QStringLiteral("„%1“ konnte nicht geöffnet werden: %2").arg(file, errorText),
                        MessageKind::Error);
        return false;
    }
    return true;
}

QString FileWriteErrorText(int errorNumber)
{
    // 0 stands for "no error number known" and gets the plain text; EDQUOT appears only where the
    // C library defines it; any other number is shown in the text.
    switch (errorNumber) {
    case ENOSPC: return QStringLiteral("Der Datenträger ist voll.");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("Der zugeteilte Speicherplatz ist aufgebraucht.");
#endif
    case EFBIG: return QStringLiteral("Die Datei überschreitet die erlaubte Größe.");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case EACCES:
    case EPERM: return QStringLiteral("Es fehlt die Berechtigung zum Schreiben.");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("Der Ordner existiert nicht.");
    case EIO: return QStringLiteral("Der Datenträger meldet einen Schreibfehler.");
    case 0: return QStringLiteral("Die Datei konnte nicht geschrieben werden.");
    default: return QStringLiteral("Die Datei konnte nicht geschrieben werden (Fehlernummer %1).").arg(errorNumber);
    }
}

void ProcessMessagesEvery(qint64 counter, quint8 interval, QEventLoop::ProcessEventsFlags flags)
{
    // With interval 50, counter 100 processes events and 101 does not; an interval of 0 processes
    // on every call. Nothing happens without an application object.
    const qint64 every = interval == 0 ? 1 : interval;
    if (counter % every == 0 && QCoreApplication::instance())
        QCoreApplication::processEvents(flags);
}
