#pragma once

#include "engine/engine_host.h"

#include <QCoroTask>

#include <chrono>

struct PortGuardTiming {
    std::chrono::milliseconds recheckDelay{300}; // after ending engines, before looking again
};

// Keeps the engine's mixed port free: engines holding it are ended, any other program is refused and
// left alone.
class PortGuard {
public:
    using Timing = PortGuardTiming;
    static constexpr int mixedPort = 2080;

    // Completes when nothing listens on the mixed port; throws StateFailure otherwise, and ToolFailure when
    // the system's tools cannot be run or pass their limits.
    static QCoro::Task<> ensureMixedPortFree(EngineHost& host, Timing timing = {});
};
