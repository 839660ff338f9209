// peak_memory PROGRAM [ARGUMENTS...]: runs the program with its output
// dropped and prints its peak resident memory in kilobytes; returns the
// program's exit code (125 when it did not end by itself).
//
// A test cannot measure a child of its own: until the child has started the
// program it shares or copies the test's pages, and the kernel keeps that
// high-water mark across the start. This small process's child starts from
// this small process.

#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 125;
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return 125;
    std::printf("%ld\n", usage.ru_maxrss);
    return WEXITSTATUS(status);
}
