// Linux (and other Unix) side of the platform services.
#include <QtGlobal>

#if !defined(Q_OS_WIN)

#include "core/services/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The desktop's opener hands a document to the program the user chose for its
// type. In a desktop session it ends as soon as that program has the document;
// without one it runs the program itself and ends only when it closes.
constexpr const char *DesktopOpener = "xdg-open";
// How long the opener is given to report that it failed (no program for the
// type, no such file); one still running then has started the viewer.
constexpr qint64 OpenerVerdictMs = 2000;
constexpr int OpenerPollMs = 10;

enum class ChildState { Running, Succeeded, Failed };

ChildState PollChild(pid_t pid)
{
    int status = 0;
    pid_t rc = 0;
    do {
        rc = ::waitpid(pid, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return ChildState::Running;
    // Reaped elsewhere (ECHILD): its outcome is unknown, and a false "cannot
    // open" would mislead more than a missed one.
    if (rc < 0)
        return ChildState::Succeeded;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildState::Succeeded : ChildState::Failed;
}

// Starts the opener on `target` as a process of its own session (it outlives
// this program, like a program started from the desktop); 0 when it could
// not be started.
pid_t StartOpener(const QString &target)
{
    QByteArray program(DesktopOpener);
    QByteArray argument = QFile::encodeName(target);
    char *argv[] = {program.data(), argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The signal settings of this program (an ignored SIGPIPE, a blocked
    // signal) are not the opener's.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

// Waits for the opener's verdict, at most OpenerVerdictMs. The window keeps
// painting and its timers run; what the user types or clicks meanwhile waits
// until the verdict, so a second click cannot start a second opener.
ChildState WaitForVerdict(pid_t pid)
{
    QElapsedTimer clock;
    clock.start();
    ChildState state = PollChild(pid);
    if (state != ChildState::Running)
        return state;
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            state = PollChild(pid);
            if (state != ChildState::Running || clock.elapsed() >= OpenerVerdictMs)
                loop.quit();
        });
        poll.start(OpenerPollMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return state;
    }
    while (state == ChildState::Running && clock.elapsed() < OpenerVerdictMs) {
        ::usleep(OpenerPollMs * 1000);
        state = PollChild(pid);
    }
    return state;
}

// Why the desktop could not open `target` when its opener ran and failed,
// and what to install: its reason depends on what was to be opened.
QString NoProgramFor(const QString &target)
{
    const QFileInfo file(target);
    const QString suffix = file.suffix().toLower();
    if (target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QStringLiteral("Es ist kein Browser eingerichtet. Installieren Sie einen, zum Beispiel mit "
                              "„sudo apt-get install firefox-esr“.");
    if (file.isDir())
        return QStringLiteral("Es ist kein Dateimanager eingerichtet. Installieren Sie einen, zum Beispiel mit "
                              "„sudo apt-get install pcmanfm“, oder öffnen Sie den Ordner selbst.");
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral("Es ist kein Programm für PDF-Dateien eingerichtet. Installieren Sie einen "
                              "PDF-Betrachter, zum Beispiel mit „sudo apt-get install qpdfview“.");
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") || suffix == QLatin1String("csv"))
        return QStringLiteral("Es ist kein Tabellenprogramm eingerichtet. Installieren Sie LibreOffice Calc mit "
                              "„sudo apt-get install libreoffice-calc“.");
    return QStringLiteral("Es ist kein Programm für Dateien dieser Art eingerichtet.");
}

constexpr const char *NoOpener = "Das Programm zum Öffnen von Dateien und Ordnern (xdg-open) fehlt. Installieren "
                                 "Sie es mit „sudo apt-get install xdg-utils“.";

bool OpenWithDesktop(const QString &target, QString *errorText)
{
    const pid_t pid = StartOpener(target);
    if (pid == 0) {
        if (errorText)
            *errorText = QString::fromUtf8(NoOpener);
        return false;
    }
    switch (WaitForVerdict(pid)) {
    case ChildState::Succeeded:
        return true;
    case ChildState::Failed:
        if (errorText)
            *errorText = NoProgramFor(target);
        return false;
    case ChildState::Running:
        break;
    }
    // The viewer runs inside the opener. Someone must collect its end, or it
    // would stay behind as a zombie until this program ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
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
    return OpenWithDesktop(QFileInfo(path).absoluteFilePath(), errorText);
}

bool OpenWebAddress(const QUrl &url, QString *errorText)
{
    if (!url.isValid() || url.isEmpty()) {
        if (errorText)
            *errorText = SystemErrorText(EINVAL);
        return false;
    }
    // The result of a web address is not checked: hand it over and go on.
    if (QProcess::startDetached(QString::fromLatin1(DesktopOpener), {url.toString()}))
        return true;
    if (errorText)
        *errorText = QString::fromUtf8(NoOpener);
    return false;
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

QString UserEnvironmentValue(const QString &name)
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString AndiDefaultDataRoot()
{
    return HomeFolder() + QStringLiteral("/antrag_tn/daten/");
}

bool IsProgIdRegistered(const QString &progId)
{
    if (progId != QStringLiteral("Excel.Application")
        && progId != QStringLiteral("com.sun.star.ServiceManager"))
        return false;
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        || !QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty();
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

void FixQtSystemLocale(const char *localeName)
{
    // Qt's system locale on Unix is what LC_ALL (or LC_TIME, LANG, ...) names
    // when it is first asked for; it keeps that answer. So LC_ALL names the
    // wanted locale just for that moment, and the user's value comes back.
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray previous = qgetenv("LC_ALL");
    qputenv("LC_ALL", QByteArray(localeName) + ".UTF-8");
    (void)QLocale::system().name();
    if (wasSet)
        qputenv("LC_ALL", previous);
    else
        qunsetenv("LC_ALL");
}

QString SystemErrorText(int errorNumber) { return qt_error_string(errorNumber); }

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

} // namespace Platform

#endif // !Q_OS_WIN
