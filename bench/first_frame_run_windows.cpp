/*
 * Starts the program with its standard output on an inheritable pipe and times the marks as the
 * chunks arrive. When the last write end closes the reading stops, and the process handle then
 * serves to wait for the exit and to read the peak working set.
 */
#include "first_frame_run.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdlib>
#include <string>

FirstFrameRun runUntilExit(const char* program) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // Handles are inherited on start, so the read end is taken out: the child gets only the end it
    // writes to.
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0) ||
        !SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0))
        std::exit(2);
    SetEnvironmentVariableW(L"KIV_BENCH_FIRST_FRAME", L"1"); // the child inherits the environment

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // The quotes keep a path with spaces as one argument; CreateProcess wants a command line in a
    // writable buffer, hence the string.
    std::string commandLine = '"' + std::string(program) + '"';
    const auto started = std::chrono::steady_clock::now();
    // kiv.exe asks for administrator rights: the benchmark must run elevated, or this fails (740).
    if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child))
        std::exit(2);
    // With this copy open, ReadFile would keep waiting after the child has exited.
    CloseHandle(writeEnd);

    FirstFrameRun run;
    std::string seen;
    char buffer[256];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        seen.append(buffer, n);
        run.noteOutput(
            seen, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    CloseHandle(readEnd);
    WaitForSingleObject(child.hProcess, INFINITE);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // The open handle keeps the counters readable after the exit; they are in bytes, so 10485760
    // becomes 10240.
    if (GetProcessMemoryInfo(child.hProcess, &counters, sizeof counters))
        run.peakKb = long(counters.PeakWorkingSetSize / 1024);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return run;
}
