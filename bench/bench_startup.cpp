// Start-up cost of kiv against the toolkit's floor (a bare Qt Quick Controls window built by this
// project): wall time from process start to the first frame, and peak resident memory. Run under a
// display (xvfb-run). Prints medians over several runs and the two ratios; asserts nothing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
    double firstFrameMs = -1;
    long peakKb = 0;
};

Sample runOnce(const char* program) {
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
        _exit(127);
    }
    close(out[1]);
    Sample sample;
    std::string seen;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, size_t(n));
        if (sample.firstFrameMs < 0 && seen.find("first-frame") != std::string::npos)
            sample.firstFrameMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.peakKb = usage.ru_maxrss;
    return sample;
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Summary {
    double firstFrameMs;
    long peakKb;
};

Summary summarise(const std::vector<Sample>& samples) {
    std::vector<double> times;
    std::vector<long> peaks;
    for (const Sample& s : samples) {
        times.push_back(s.firstFrameMs);
        peaks.push_back(s.peakKb);
    }
    return {median(times), median(peaks)};
}

Sample measuredRun(const char* program) {
    const Sample s = runOnce(program);
    if (s.firstFrameMs < 0) {
        std::fprintf(stderr, "%s showed no first frame (is a display available?)\n", program);
        std::exit(1);
    }
    return s;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s KIV BARE_WINDOW [RUNS]\n", argv[0]);
        return 64;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    // Runs alternate, so a machine that speeds up or slows down meanwhile weighs on both alike.
    runOnce(argv[1]); // warm the file cache
    runOnce(argv[2]);
    std::vector<Sample> kivSamples, bareSamples;
    for (int i = 0; i < runs; ++i) {
        kivSamples.push_back(measuredRun(argv[1]));
        bareSamples.push_back(measuredRun(argv[2]));
    }
    const Summary kiv = summarise(kivSamples);
    const Summary bare = summarise(bareSamples);
    std::printf("runs per program: %d (medians)\n", runs);
    std::printf("%-12s first frame %8.1f ms   peak RSS %8.1f MiB\n", "kiv", kiv.firstFrameMs,
                kiv.peakKb / 1024.0);
    std::printf("%-12s first frame %8.1f ms   peak RSS %8.1f MiB\n", "bare window", bare.firstFrameMs,
                bare.peakKb / 1024.0);
    std::printf("ratio kiv/bare: first frame %.2fx, peak memory %.2fx (goal: within 1.3x)\n",
                kiv.firstFrameMs / bare.firstFrameMs, double(kiv.peakKb) / double(bare.peakKb));
    return 0;
}
