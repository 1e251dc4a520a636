/*
 * Supplies the Windows host whenever the program asks for an engine host.
 */
#include "engine/engine_host.h"

#include "engine/windows_engine_host.h"

std::unique_ptr<EngineHost> makeEngineHost(const AppPaths& paths, ToolRunner& tools, ToolLimits limits) {
    return std::make_unique<WindowsEngineHost>(paths, tools, limits);
}
