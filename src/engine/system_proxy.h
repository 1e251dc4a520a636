#pragma once

#include "platform/app_paths.h"
#include "platform/tool_runner.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

// The Windows per-user proxy reset: "ProxyEnable" set to 0 and running applications told through WinINet,
// so no application is left pointing at the engine's local port after the tunnel is gone. The client never
// switches a system proxy on.
class SystemProxyWindows {
public:
    static QCoro::Task<> disable(ToolRunner& tools, AppPaths paths, std::chrono::milliseconds limit);
    static QString resetScript();
    // Runs the script from a file of its own in the temporary directory, deleted afterwards whatever
    // happened. Throws StateFailure "proxy win: " + the script's error text when it exits with a non-zero
    // code, and ToolFailure when PowerShell cannot be run or passes the limit.
    static QCoro::Task<> runPs(ToolRunner& tools, AppPaths paths, QString script,
                               std::chrono::milliseconds limit);
};
