/*
 * Forks the program with its standard output on a pipe, passes the growing output to noteOutput
 * after each read, and collects the exit and peak memory once the pipe reaches its end.
 */
#include "first_frame_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

FirstFrameRun runUntilExit(const char* program) {
    int out[2];
    if (pipe(out) != 0)
        std::exit(2);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        setenv("KIV_BENCH_FIRST_FRAME", "1", 1);
        execl(program, program, static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves the exit handlers and stdio buffers copied
        // from the parent alone.
        _exit(127);
    }
    // While the parent holds a write end, read never reports end of file and the loop below would
    // not finish.
    close(out[1]);
    FirstFrameRun run;
    std::string seen;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, size_t(n));
        run.noteOutput(
            seen, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakKb = usage.ru_maxrss;
    return run;
}
