#pragma once

#include <chrono>

// How long each outside program the tunnel runs may take before it is killed and counted as failed. A
// tool that hangs (a busy or broken system) must never hold a connect, a disconnect or an exit for ever.
struct ToolLimits {
    std::chrono::milliseconds netstat{5000};
    std::chrono::milliseconds tasklist{5000};
    std::chrono::milliseconds taskkill{2000};
    std::chrono::milliseconds where{5000};
    std::chrono::milliseconds engineVersion{5000};
    // Its first start on a cold machine and the compile of the proxy reset take seconds.
    std::chrono::milliseconds powershell{10000};
};
