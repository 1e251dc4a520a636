#pragma once

// One start of a program with KIV_BENCH_FIRST_FRAME set, read until it exits: the wall time from the
// start until it printed "first-frame" (negative when it never did) and its peak resident memory.
struct FirstFrameRun {
    double firstFrameMs = -1;
    long peakKb = 0;
};

FirstFrameRun runUntilExit(const char* program);
