// Linux (and other Unix) side of the platform services.
#include <QtGlobal>

#if !defined(Q_OS_WIN)

#include "core/services/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// An open file description, closed on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A directory stream, closed on every path out.
class Directory {
public:
    explicit Directory(const char *path) : dir_(::opendir(path)) {}
    ~Directory()
    {
        if (dir_)
            ::closedir(dir_);
    }
    Directory(const Directory &) = delete;
    Directory &operator=(const Directory &) = delete;
    explicit operator bool() const { return dir_ != nullptr; }
    int fd() const { return ::dirfd(dir_); }
    const dirent *next() { return ::readdir(dir_); }

private:
    DIR *dir_;
};

// A process id from a /proc entry name; 0 for anything else.
pid_t ProcessId(const char *name)
{
    long pid = 0;
    const char *end = name + std::strlen(name);
    const auto [rest, error] = std::from_chars(name, end, pid);
    return error == std::errc() && rest == end && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Whether descriptor `fd` of process `pid` was opened for writing: its
// "flags:" line in /proc/<pid>/fdinfo/<fd> holds the open flags in octal.
bool DescriptorWrites(pid_t pid, const char *fd)
{
    char path[32 + sizeof(dirent::d_name)];
    std::snprintf(path, sizeof path, "/proc/%ld/fdinfo/%s", static_cast<long>(pid), fd);
    const FileDescriptor info(::open(path, O_RDONLY | O_CLOEXEC));
    if (info.get() < 0)
        return false;
    char text[512];
    const ssize_t size = ::read(info.get(), text, sizeof text - 1);
    if (size <= 0)
        return false;
    text[size] = '\0';
    const char *flags = std::strstr(text, "flags:");
    if (!flags)
        return false;
    flags += 6;
    while (*flags == ' ' || *flags == '\t')
        ++flags;
    unsigned long value = 0;
    if (std::from_chars(flags, text + size, value, 8).ec != std::errc())
        return false;
    const unsigned long access = value & O_ACCMODE;
    return access == O_WRONLY || access == O_RDWR;
}

// Whether another process holds the file (device and inode, whatever name it
// was opened by) open for writing. Only processes whose open files we may
// read are seen: our user's, or all for the superuser.
bool OpenForWritingElsewhere(dev_t device, ino_t inode)
{
    Directory processes("/proc");
    if (!processes)
        return false;
    const pid_t self = ::getpid();
    char path[64];
    while (const dirent *process = processes.next()) {
        const pid_t pid = ProcessId(process->d_name);
        if (pid == 0 || pid == self)
            continue;
        std::snprintf(path, sizeof path, "/proc/%ld/fd", static_cast<long>(pid));
        Directory descriptors(path);
        if (!descriptors) // another user's, or already gone
            continue;
        while (const dirent *fd = descriptors.next()) {
            if (fd->d_name[0] == '.')
                continue;
            // Each entry is a link to the open file; stat follows it to the
            // file itself, also when it was renamed or opened by another name.
            struct stat target {};
            if (::fstatat(descriptors.fd(), fd->d_name, &target, 0) != 0)
                continue;
            if (target.st_dev == device && target.st_ino == inode && DescriptorWrites(pid, fd->d_name))
                return true;
        }
    }
    return false;
}

// The desktop's opener hands the document to the program the user chose for
// its type.
bool OpenUrlWithDesktop(const QUrl &url, QString *errorText)
{
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const bool opened = QProcess::startDetached(QStringLiteral("xdg-open"), {target});
    if (!opened && errorText)
        *errorText = QStringLiteral("Kein Programm zum Öffnen von %1 gefunden.")
                         .arg(url.isLocalFile() ? url.toLocalFile() : url.toString());
    return opened;
}

} // namespace

FileLockState ProbeFileLock(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return FileLockState::Missing;

    // Office suites mark a document they have open with a lock file beside it.
    const QFileInfo info(path);
    if (QFileInfo::exists(info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName()
                          + QLatin1Char('#')))
        return FileLockState::OfficeLockFile;

    // Linux has no sharing modes: a file is "in use" only by convention, through
    // byte-range locks. Opening read-write also tells whether we may write at all.
    // Closing our descriptor drops POSIX locks this process itself holds on the
    // file, so this must not be used on files the program keeps locked (the
    // database).
    const QByteArray native = QFile::encodeName(path);
    const FileDescriptor fd(::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return errno == ENOENT ? FileLockState::Missing : FileLockState::CannotOpen;

    // A write-lock probe conflicts with every read or write lock another open
    // file description holds, OFD and classic POSIX locks alike.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0; // the whole file
#ifdef F_OFD_GETLK
    const int rc = ::fcntl(fd.get(), F_OFD_GETLK, &probe);
#else
    const int rc = ::fcntl(fd.get(), F_GETLK, &probe);
#endif
    // A file system without lock support cannot tell us more here.
    if (rc == 0 && probe.l_type != F_UNLCK)
        return FileLockState::LockedByOther;

    // Most programs write without any lock; one that holds the file open for
    // writing would have its later writes mixed into ours or lose ours.
    struct stat own {};
    if (::fstat(fd.get(), &own) == 0 && OpenForWritingElsewhere(own.st_dev, own.st_ino))
        return FileLockState::OpenForWriting;
    return FileLockState::Free;
}

int SyncToDisk(int handle)
{
    if (handle < 0)
        return EBADF;
    int rc = 0;
    do {
        rc = ::fsync(handle);
    } while (rc != 0 && errno == EINTR);
    // File systems that cannot sync (some pipes and special files) lose nothing.
    if (rc != 0 && errno != EINVAL && errno != EROFS)
        return errno;
    return 0;
}

bool OpenWithDefaultProgram(const QString &path, QString *errorText)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (errorText)
            *errorText = SystemErrorText(ENOENT);
        return false;
    }
    return OpenUrlWithDesktop(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), errorText);
}

bool OpenWebAddress(const QUrl &url, QString *errorText)
{
    if (!url.isValid() || url.isEmpty()) {
        if (errorText)
            *errorText = SystemErrorText(EINVAL);
        return false;
    }
    return OpenUrlWithDesktop(url, errorText);
}

bool IsRunnableProgram(const QString &file)
{
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    if (info.exists()) {
        // Documents on some mounted file systems carry the executable bit too;
        // only a real program image or a script is run.
        if (!info.isFile() || !info.isExecutable())
            return false;
        QFile probe(file);
        if (!probe.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = probe.read(4);
        return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
    }
    if (file.contains(QLatin1Char('/')))
        return false;
    return !QStandardPaths::findExecutable(file).isEmpty();
}

ProgramRun RunProgram(const QString &program, const QStringList &arguments, bool wait)
{
    ProgramRun run;
    if (!wait) {
        QProcess detached;
        detached.setProgram(program);
        detached.setArguments(arguments);
        detached.setStandardInputFile(QProcess::nullDevice());
        run.started = detached.startDetached();
        if (!run.started)
            run.errorText = detached.errorString();
        return run;
    }

    // Heap-allocated: if the application quits while we wait, the program must
    // outlive this call (destroying a running QProcess would kill it).
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted()) {
        run.errorText = process->errorString();
        delete process;
        return run;
    }
    run.started = true;

    if (QCoreApplication::instance()) {
        // A local loop keeps the interface responsive; QCoreApplication::exit()
        // ends it together with every other loop.
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        if (process->state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process->waitForFinished(-1);
    }

    if (process->state() != QProcess::NotRunning) {
        // The application is quitting: leave the program running.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return run;
    }
    run.finished = true;
    run.crashed = process->exitStatus() == QProcess::CrashExit;
    run.exitCode = run.crashed ? -1 : process->exitCode();
    if (run.crashed)
        run.errorText = process->errorString();
    delete process;
    return run;
}

QString HomeFolder()
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || QDir(home) == QDir::root())
        return {};
    return home;
}

QString UserLanguageCode()
{
    // The user's language settings on Unix are these variables, in this order of
    // precedence; "C" and "POSIX" name the untranslated (English) interface.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        const QString code = value.left(2).toLower();
        if (value == QLatin1String("C") || value.startsWith(QLatin1String("C."))
            || value == QLatin1String("POSIX"))
            return QStringLiteral("en");
        if (code.size() == 2 && code.at(0).isLower() && code.at(1).isLower()
            && code.at(0).unicode() < 128 && code.at(1).unicode() < 128)
            return code;
    }
    return QStringLiteral("en");
}

QString SystemErrorText(int errorNumber) { return qt_error_string(errorNumber); }

} // namespace Platform

#endif // !Q_OS_WIN
