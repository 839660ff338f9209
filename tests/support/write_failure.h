#pragma once
// Makes every write of this process into a regular file fail the way a full
// disk does, for the lifetime of the object, without filling a disk: the
// file-size limit of the process drops to `bytes`, and the signal the kernel
// would send for a write beyond it is ignored, so write() fails with EFBIG
// after the first `bytes` bytes of a file.
//
// The limit is the process's own: other test programs and pipes (the test
// output) are not affected. Keep the scope around the write under test only.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <functional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        active_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        if (active_) {
            rlimit lowered = previous_;
            lowered.rlim_cur = bytes;
            active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        }
    }
    ~ScopedFileSizeLimit()
    {
        if (active_)
            ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// Runs `work` in a forked child process whose file-size limit is `bytes`
// (SIGXFSZ ignored, so a write beyond it fails with EFBIG as on a full disk):
// the test process's own files never meet the limit. `work` returns a text
// (say the error it met) and a code; the child passes both back and ends.
// The code is -1 when the child did not end normally (a signal, a crash).
struct ChildOutcome {
    int code = -1;
    QString text;
};

inline ChildOutcome RunWithFileSizeLimit(rlim_t bytes, const std::function<std::pair<int, QString>()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        std::pair<int, QString> result{-1, QString()};
        try {
            result = work();
        } catch (...) {
            result = {-2, QStringLiteral("unexpected exception")};
        }
        const QByteArray text = result.second.toUtf8();
        for (qsizetype at = 0; at < text.size();) {
            const ssize_t n = ::write(channel[1], text.constData() + at, size_t(text.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::_exit(result.first & 0xff);
    }
    ::close(channel[1]);
    ChildOutcome outcome;
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    outcome.text = QString::fromUtf8(text);
    return outcome;
}

// Runs `work` in a forked child in whose own view `folder` is a disk of
// `bytes` bytes (a small tmpfs mounted in a user and mount namespace of the
// child's own; nothing outside the child sees it, and it is gone with the
// child). Unlike a file-size limit, the disk fills as files grow and frees
// room as files are removed, so a writer's writes can fail for a while and
// later ones succeed. Whatever `work` is to check on that disk it checks in
// the child; the text and code come back as from RunWithFileSizeLimit. The
// code is kNoSmallDisk when the system lets no process mount one (no user
// namespaces): the caller skips. SmallDisk::ReadOnly mounts an empty disk
// that takes no write at all.
inline constexpr int kNoSmallDisk = 77;

enum class SmallDisk { Writable, ReadOnly };

inline ChildOutcome RunOnSmallDisk(const QString &folder, qulonglong bytes,
                                   const std::function<std::pair<int, QString>()> &work,
                                   SmallDisk kind = SmallDisk::Writable)
{
    const QByteArray target = QFile::encodeName(folder);
    return RunWithFileSizeLimit(RLIM_INFINITY, [&]() -> std::pair<int, QString> {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return {kNoSmallDisk, QStringLiteral("unshare: %1").arg(errno)};
        const auto writeProc = [](const char *file, const QByteArray &text) {
            const int handle = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool written = handle >= 0 && ::write(handle, text.constData(), size_t(text.size())) == text.size();
            if (handle >= 0)
                ::close(handle);
            return written;
        };
        writeProc("/proc/self/setgroups", "deny");
        if (!writeProc("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !writeProc("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
            return {kNoSmallDisk, QStringLiteral("id map: %1").arg(errno)};
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return {kNoSmallDisk, QStringLiteral("private: %1").arg(errno)};
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        const unsigned long flags = MS_NOSUID | MS_NODEV | (kind == SmallDisk::ReadOnly ? MS_RDONLY : 0);
        if (::mount("didud-test", target.constData(), "tmpfs", flags, options.constData()) != 0)
            return {kNoSmallDisk, QStringLiteral("mount: %1").arg(errno)};
        return work();
    });
}

// Runs `program` with `arguments` from within a child of RunOnSmallDisk (or
// any forked child): its exit code and what it wrote on its error stream.
inline std::pair<int, QString> RunProgramHere(const QString &program, const QStringList &arguments)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {-1, QStringLiteral("pipe")};
    std::vector<QByteArray> strings{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        strings.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::dup2(channel[1], STDERR_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere >= 0)
            ::dup2(nowhere, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    const int code = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, QString::fromLocal8Bit(text)};
}
