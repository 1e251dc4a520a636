#include "vpn/system_proxy.h"

#include "vpn/system_proxy_windows.h"

// The reset speaks to the Windows tools; elsewhere they come from the PATH like every other tool.
QCoro::Task<> SystemProxy::disable(ToolRunner& tools, const AppPaths& paths) {
    return SystemProxyWindows::disable(tools, paths);
}
