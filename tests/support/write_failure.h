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
#include <QString>

#include <cerrno>
#include <csignal>
#include <functional>
#include <utility>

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
