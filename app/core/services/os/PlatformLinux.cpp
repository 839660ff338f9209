// Linux (and other Unix) side of the platform services.
#include <QtGlobal>

#if !defined(Q_OS_WIN)

#include "core/services/os/Platform.h"

#include "core/services/os/DesktopApplications.h"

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
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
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
// The opener's exit codes that tell why it failed: no program for the type,
// and a program that was found and started but failed.
constexpr int OpenerFoundNoProgram = 3;
constexpr int OpenerActionFailed = 4;
// How long the opener (or a program started in its place) is given to report
// that it failed; one still running then has started the viewer.
constexpr qint64 OpenerVerdictMs = 2000;
constexpr int OpenerPollMs = 10;
// What is kept of a program's error stream for the message: its last lines.
constexpr qsizetype ErrorOutputKept = 16 * 1024;
constexpr qsizetype ErrorLinesShown = 4;

enum class ChildState { Running, Succeeded, Failed };

// A program started for the user, with its error stream to us.
struct Child {
    pid_t pid = 0;
    int errorStream = -1; // non-blocking read end
    ChildState state = ChildState::Running;
    bool signalled = false;
    int exitCode = 0;
    QByteArray errorOutput;
};

void PollChild(Child &child)
{
    int status = 0;
    pid_t rc = 0;
    do {
        rc = ::waitpid(child.pid, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return;
    // Reaped elsewhere (ECHILD): its outcome is unknown, and a false "cannot
    // open" would mislead more than a missed one.
    if (rc < 0) {
        child.state = ChildState::Succeeded;
        return;
    }
    child.signalled = WIFSIGNALED(status);
    child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    child.state = child.exitCode == 0 ? ChildState::Succeeded : ChildState::Failed;
}

// Reads what the child has written to its error stream so far; the pipe must
// not fill up and stop it.
void ReadErrorOutput(Child &child)
{
    char buffer[4096];
    for (;;) {
        const ssize_t size = ::read(child.errorStream, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return;
        child.errorOutput.append(buffer, size);
        if (child.errorOutput.size() > ErrorOutputKept)
            child.errorOutput.remove(0, child.errorOutput.size() - ErrorOutputKept);
    }
}

// Starts `command` as a process of its own session (it outlives this program,
// like a program started from the desktop), its input from /dev/null and its
// error stream to us; pid 0 when it could not be started.
Child StartChild(const QStringList &command)
{
    Child child;
    QList<QByteArray> words;
    for (const QString &word : command)
        words << QFile::encodeName(word);
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int errorPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return child;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The signal settings of this program (an ignored SIGPIPE, a blocked
    // signal) are not the child's.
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

    // What the user meets there speaks the program's language.
    QList<QByteArray> variables;
    for (const QString &variable : UserProgramEnvironment().toStringList())
        variables << QFile::encodeName(variable);
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);
    if (error != 0) {
        ::close(errorPipe[0]);
        return child;
    }
    ::fcntl(errorPipe[0], F_SETFL, ::fcntl(errorPipe[0], F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.errorStream = errorPipe[0];
    return child;
}

// Waits for the child's verdict, at most OpenerVerdictMs. The window keeps
// painting and its timers run; what the user types or clicks meanwhile waits
// until the verdict, so a second click cannot start a second opener.
void WaitForVerdict(Child &child)
{
    QElapsedTimer clock;
    clock.start();
    const auto poll = [&child] {
        ReadErrorOutput(child);
        PollChild(child);
    };
    poll();
    if (child.state == ChildState::Running && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            poll();
            if (child.state != ChildState::Running || clock.elapsed() >= OpenerVerdictMs)
                loop.quit();
        });
        timer.start(OpenerPollMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    while (child.state == ChildState::Running && clock.elapsed() < OpenerVerdictMs) {
        ::usleep(OpenerPollMs * 1000);
        poll();
    }
    // What an ended child wrote is all in the pipe now.
    ReadErrorOutput(child);
}

// Lets the child go on by itself. A program it started may still write to
// the error stream (and would die of a closed pipe), and a child still
// running must be collected when it ends, or it would stay behind as a zombie
// until this program ends.
void Release(Child &child)
{
    const int stream = child.errorStream;
    const pid_t running = child.state == ChildState::Running ? child.pid : 0;
    child.errorStream = -1;
    std::thread([stream, running] {
        ::fcntl(stream, F_SETFL, ::fcntl(stream, F_GETFL) & ~O_NONBLOCK);
        char buffer[4096];
        for (;;) {
            const ssize_t size = ::read(stream, buffer, sizeof buffer);
            if (size > 0 || (size < 0 && errno == EINTR))
                continue;
            break; // every writer has closed it
        }
        ::close(stream);
        int status = 0;
        if (running != 0)
            while (::waitpid(running, &status, 0) < 0 && errno == EINTR) {
            }
    }).detach();
}

// Whether programs started from here can reach a session bus: the address
// the session names, or the user's bus of the login manager.
bool HasSessionBus()
{
    if (!qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").trimmed().isEmpty())
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool IsWebAddress(const QString &target)
{
    return target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Why the desktop could not open `target` when its opener found no program
// for it, and what to install: its reason depends on what was to be opened.
QString NoProgramFor(const QString &target)
{
    const QFileInfo file(target);
    const QString suffix = file.suffix().toLower();
    if (IsWebAddress(target))
        return QStringLiteral("Es ist kein Browser eingerichtet. Installieren Sie einen Web-Browser, zum Beispiel "
                              "mit „sudo apt-get install firefox-esr“ oder „sudo apt-get install chromium“.");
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

// The last lines a program wrote to its error stream: its own reason.
QString ProgramsReason(const QByteArray &errorOutput)
{
    QStringList lines = QString::fromLocal8Bit(errorOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    if (lines.size() > ErrorLinesShown)
        lines = lines.mid(lines.size() - ErrorLinesShown);
    return lines.join(QLatin1Char('\n'));
}

// A program for `target` was there but did not start: which one (when we
// know it), and what it said.
QString CouldNotStart(const QString &target, const QString &program, const Child &child)
{
    QString text;
    if (!program.isEmpty())
        text = QStringLiteral("Das Programm „%1“ ließ sich nicht starten.").arg(program);
    else if (child.signalled)
        text = QStringLiteral("Das Öffnen über den Desktop (%1) wurde abgebrochen.").arg(QLatin1String(DesktopOpener));
    else
        text = QStringLiteral("Das Programm, das der Desktop für %1 vorsieht, ließ sich nicht starten.")
                   .arg(IsWebAddress(target)        ? QStringLiteral("diese Adresse")
                        : QFileInfo(target).isDir() ? QStringLiteral("diesen Ordner")
                                                    : QStringLiteral("diese Datei"));
    const QString reason = ProgramsReason(child.errorOutput);
    if (!reason.isEmpty())
        text += QStringLiteral("\nSeine Meldung: ") + reason;
    else if (!child.signalled)
        text += QStringLiteral(" (Rückgabewert %1)").arg(child.exitCode);
    return text;
}

constexpr const char *NoOpener = "Das Programm zum Öffnen von Dateien und Ordnern (xdg-open) fehlt. Installieren "
                                 "Sie es mit „sudo apt-get install xdg-utils“.";

// Starts `command` for `target` and waits for its verdict; the reason when it
// fails, with `program` as the name it is told by.
bool StartForUser(const QStringList &command, const QString &target, const QString &program, Child &child,
                  QString *errorText)
{
    child = StartChild(command);
    if (child.pid == 0)
        return false;
    WaitForVerdict(child);
    Release(child);
    if (child.state != ChildState::Failed)
        return true;
    if (errorText)
        *errorText = CouldNotStart(target, program, child);
    return false;
}

bool OpenWithDesktop(const QString &target, QString *errorText)
{
    Child opener;
    QString failure;
    if (StartForUser({QString::fromLatin1(DesktopOpener), target}, target, {}, opener, &failure))
        return true;
    if (opener.pid == 0) {
        if (errorText)
            *errorText = QString::fromUtf8(NoOpener);
        return false;
    }
    if (!opener.signalled && opener.exitCode == OpenerFoundNoProgram) {
        if (errorText)
            *errorText = NoProgramFor(target);
        return false;
    }
    // Without a session bus, a program the desktop lists with its
    // single-instance option (PDF viewers do) fails to reach a running
    // instance and ends; started by us without that option it runs.
    if (!opener.signalled && opener.exitCode == OpenerActionFailed && !HasSessionBus()) {
        if (const std::optional<DesktopApplication> application = DefaultApplicationFor(target)) {
            Child direct;
            if (StartForUser(application->command, target, application->name, direct, &failure))
                return true;
            if (direct.pid == 0)
                failure = QStringLiteral("Das Programm „%1“ ließ sich nicht starten.").arg(application->name);
        }
    }
    if (errorText)
        *errorText = failure;
    return false;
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
    return OpenWithDesktop(url.toString(), errorText);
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
        detached.setProcessEnvironment(UserProgramEnvironment());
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
    process->setProcessEnvironment(UserProgramEnvironment());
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

QString DocumentsFolder()
{
    const QString home = HomeFolder();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.startsWith(QLatin1Char('/')))
        config = home.isEmpty() ? QString() : home + QStringLiteral("/.config");
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (!config.isEmpty() && dirs.open(QIODevice::ReadOnly)) {
        // Lines of the form XDG_DOCUMENTS_DIR="$HOME/Dokumente" (or an absolute
        // path); a value that is the home folder itself means "none".
        while (!dirs.atEnd()) {
            const QString line = QString::fromUtf8(dirs.readLine()).trimmed();
            static const QString key = QStringLiteral("XDG_DOCUMENTS_DIR=");
            if (!line.startsWith(key))
                continue;
            QString value = line.mid(key.size());
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            if (value.startsWith(QLatin1String("$HOME")))
                value = home.isEmpty() ? QString() : home + value.mid(5);
            else if (!value.startsWith(QLatin1Char('/')))
                value.clear();
            value = QDir::cleanPath(value);
            if (!value.isEmpty() && QFileInfo(value).isDir() && QDir(value) != QDir(home))
                return value;
        }
    }
    return home;
}

QProcessEnvironment UserProgramEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString everything = environment.value(QStringLiteral("LC_ALL"));
    if (!everything.isEmpty()) {
        environment.remove(QStringLiteral("LC_ALL"));
        environment.insert(QStringLiteral("LANG"), everything);
    }
    const QString locale = QString::fromLatin1(ProgramLocale);
    // A locale the machine lacks must not be named: the started program would
    // drop every setting of the user's with it and run in "C". LANGUAGE alone
    // still brings the translations within the user's own locale.
    const QByteArray german = QByteArray(ProgramLocale) + ".UTF-8";
    const locale_t loaded = ::newlocale(LC_ALL_MASK, german.constData(), locale_t(nullptr));
    if (loaded != locale_t(nullptr)) {
        ::freelocale(loaded);
        const QString lang = environment.value(QStringLiteral("LANG"));
        // The untranslated locales carry no character set for umlauts in file
        // names and texts.
        if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX"))
            environment.insert(QStringLiteral("LANG"), QString::fromLatin1(german));
        environment.insert(QStringLiteral("LC_MESSAGES"), QString::fromLatin1(german));
    }
    environment.insert(QStringLiteral("LANGUAGE"), locale + QLatin1Char(':') + locale.left(2));
    return environment;
}

bool IsOfficeInstalled()
{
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
