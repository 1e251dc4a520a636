// Start-up cost of kiv against the toolkit's floor (a bare Qt Quick Controls window built by this
// project): wall time from process start to the first frame on the screen and to the main thread being free
// after it (what the main thread does while the render thread draws that frame is over then), and peak
// resident memory. Run under a display (xvfb-run on Linux; elevated on Windows, as kiv.exe asks for
// administrator rights). Prints medians over several runs and the ratios; asserts nothing.
#include "first_frame_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Summary {
    double firstFrameMs;
    double mainThreadFreeMs;
    long peakKb;
};

Summary summarise(const std::vector<FirstFrameRun>& samples) {
    std::vector<double> frames;
    std::vector<double> mainFree;
    std::vector<long> peaks;
    for (const FirstFrameRun& s : samples) {
        frames.push_back(s.firstFrameMs);
        mainFree.push_back(s.mainThreadFreeMs);
        peaks.push_back(s.peakKb);
    }
    return {median(frames), median(mainFree), median(peaks)};
}

FirstFrameRun measuredRun(const char* program) {
    const FirstFrameRun s = runUntilExit(program);
    if (s.firstFrameMs < 0 || s.mainThreadFreeMs < 0) {
        std::fprintf(stderr, "%s reported no first frame (is a display available?)\n", program);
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
    runUntilExit(argv[1]); // warm the file cache
    runUntilExit(argv[2]);
    std::vector<FirstFrameRun> kivSamples, bareSamples;
    for (int i = 0; i < runs; ++i) {
        kivSamples.push_back(measuredRun(argv[1]));
        bareSamples.push_back(measuredRun(argv[2]));
    }
    const Summary kiv = summarise(kivSamples);
    const Summary bare = summarise(bareSamples);
    std::printf("runs per program: %d (medians)\n", runs);
    const auto print = [](const char* name, const Summary& summary) {
        std::printf("%-12s first frame %8.1f ms   main thread free %8.1f ms   peak RSS %8.1f MiB\n", name,
                    summary.firstFrameMs, summary.mainThreadFreeMs, summary.peakKb / 1024.0);
    };
    print("kiv", kiv);
    print("bare window", bare);
    std::printf("ratio kiv/bare: first frame %.2fx, peak memory %.2fx (goal: within 1.15x for both); "
                "main thread free %.2fx\n",
                kiv.firstFrameMs / bare.firstFrameMs, double(kiv.peakKb) / double(bare.peakKb),
                kiv.mainThreadFreeMs / bare.mainThreadFreeMs);
    return 0;
}
