#pragma once

#include "platform/app_paths.h"
#include "platform/tool_runner.h"

#include <QCoroTask>
#include <QString>

// The Windows per-user proxy reset: "ProxyEnable" set to 0 and running applications told through WinINet.
class SystemProxyWindows {
public:
    static QCoro::Task<> disable(ToolRunner& tools, AppPaths paths);
    static QString resetScript();
    // Runs the script from a file of its own in the temporary directory, deleted afterwards whatever
    // happened. Throws StateFailure "proxy win: " + the script's error text when it exits with a non-zero
    // code.
    static QCoro::Task<> _runPs(ToolRunner& tools, AppPaths paths, QString script);
};

// Switches the per-user system proxy off so no application is left pointing at the engine's local port
// after the tunnel is gone. The client never switches a system proxy on.
class SystemProxy {
public:
    // Throws StateFailure when the reset fails.
    static QCoro::Task<> disable(ToolRunner& tools, const AppPaths& paths);
};
