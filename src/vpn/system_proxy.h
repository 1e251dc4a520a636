#pragma once

#include "platform/app_paths.h"
#include "platform/tool_runner.h"

#include <QCoroTask>

// Switches the per-user system proxy off so no application is left pointing at the engine's local port
// after the tunnel is gone. The client never switches a system proxy on.
class SystemProxy {
public:
    // Throws StateFailure when the reset fails.
    static QCoro::Task<> disable(ToolRunner& tools, const AppPaths& paths);
};
