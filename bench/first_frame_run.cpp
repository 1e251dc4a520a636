/*
 * Each search covers the whole output so far, so a mark split across two reads is still found, and
 * only its first time is kept.
 */
#include "first_frame_run.h"

void FirstFrameRun::noteOutput(const std::string& seen, double elapsedMs) {
    if (firstFrameMs < 0 && seen.find("first-frame") != std::string::npos)
        firstFrameMs = elapsedMs;
    if (mainThreadFreeMs < 0 && seen.find("main-thread-free") != std::string::npos)
        mainThreadFreeMs = elapsedMs;
}
