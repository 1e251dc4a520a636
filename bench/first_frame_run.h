#pragma once

#include <string>

// One start of a program with KIV_BENCH_FIRST_FRAME set, read until it exits: the wall time from the
// start until it printed "first-frame" (its first frame on the screen) and until it printed
// "main-thread-free" (its main thread done with what it did meanwhile), each negative when it never
// did, and its peak resident memory.
struct FirstFrameRun {
    double firstFrameMs = -1;
    double mainThreadFreeMs = -1;
    long peakKb = 0;

    // Takes the times of the marks that the output read so far holds for the first time.
    void noteOutput(const std::string& seen, double elapsedMs);
};

FirstFrameRun runUntilExit(const char* program);
