// How long the lock test before an export takes: it looks through the open
// files of every process it may inspect. Measured on the machine as it is, and
// with a desktop's worth of extra processes (each holding open files) started
// by the benchmark itself.
#include "core/services/os/Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// `count` child processes, each holding `files` descriptors open (on
// /dev/null) until the object goes.
class BusyDesktop {
public:
    BusyDesktop(int count, int files)
    {
        if (::pipe(release_) != 0)
            return;
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(release_[1]);
                for (int f = 0; f < files; ++f)
                    ::open("/dev/null", O_RDONLY);
                char buffer = 0;
                while (::read(release_[0], &buffer, 1) > 0) {
                }
                ::_exit(0);
            }
            if (pid > 0)
                children_.push_back(pid);
        }
        ::close(release_[0]);
    }
    ~BusyDesktop()
    {
        ::close(release_[1]);
        for (const pid_t pid : children_)
            ::waitpid(pid, nullptr, 0);
    }

private:
    int release_[2] = {-1, -1};
    std::vector<pid_t> children_;
};

void ProbeFreeFile(benchmark::State &state)
{
    const BusyDesktop desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Anbau.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("data") != 4) {
        state.SkipWithError("cannot write the test file");
        return;
    }
    file.close();
    for (auto _ : state) {
        const Platform::FileLockState lock = Platform::ProbeFileLock(path);
        if (lock != Platform::FileLockState::Free)
            state.SkipWithError("the file is not free");
        benchmark::DoNotOptimize(lock);
    }
}
// Extra processes × open files each: none (the machine as it is), and 400
// processes with 60 files, more than a busy desktop session has.
BENCHMARK(ProbeFreeFile)->Args({0, 0})->Args({400, 60})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
