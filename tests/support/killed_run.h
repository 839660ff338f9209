#pragma once
// A run of the program in a process of its own that is killed (SIGKILL, as
// by a power cut or the task manager) after its n-th step on the disk, as
// the program's scratch files count them (SetAfterEachScratchStep), or at
// the end of its work, before it could tidy up. The next run is the test
// process itself.

#include "core/services/ScratchFiles.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

enum class Ended { Killed, Finished, Failed };

// Runs `work` in a child killed after `steps` steps (0: at the end of
// `work`, before anything made in it is removed by the objects' ends).
// `beforeKill` leaves behind what another writer would have left at that
// moment (a library's temporary file).
inline Ended RunKilledAfter(int steps, const std::function<void()> &work,
                            const std::function<void()> &beforeKill = {})
{
    const pid_t child = ::fork();
    if (child < 0)
        return Ended::Failed;
    if (child == 0) {
        int done = 0;
        SetAfterEachScratchStep([&done, steps, &beforeKill] {
            if (steps > 0 && ++done == steps) {
                if (beforeKill)
                    beforeKill();
                ::raise(SIGKILL);
            }
        });
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        if (steps == 0)
            ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return Ended::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return Ended::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ended::Finished : Ended::Failed;
}

// Work inside `work` that is ended by a kill before it tidies up: the
// objects it made are never destroyed (the process dies with them).
template <typename T, typename... Args> T &Abandoned(Args &&...args)
{
    return *new T(std::forward<Args>(args)...);
}

// A home folder of the test's own for the journals of the program's
// scratch files, so that other test programs' runs play no part.
class ScopedJournalHome {
public:
    ScopedJournalHome() : old_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
    ~ScopedJournalHome() { qputenv("HOME", old_); }
    ScopedJournalHome(const ScopedJournalHome &) = delete;
    ScopedJournalHome &operator=(const ScopedJournalHome &) = delete;
    // The journals of dead runs still there (those nobody holds locked):
    // none after a clean-up.
    QStringList deadJournals() const
    {
        QStringList dead;
        const QString folder = ScratchJournalFolder();
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            const int handle = ::open(QFile::encodeName(folder + u'/' + name).constData(), O_RDONLY | O_CLOEXEC);
            if (handle >= 0 && ::flock(handle, LOCK_EX | LOCK_NB) == 0)
                dead << name;
            if (handle >= 0)
                ::close(handle);
        }
        return dead;
    }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};
