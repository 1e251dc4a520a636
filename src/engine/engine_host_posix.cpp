#include "engine/engine_host.h"

#include "engine/linux_engine_host.h"
#include "engine/windows_engine_host.h"

namespace {
// Long enough for the engine to take its TUN adapter down on TERM.
constexpr std::chrono::milliseconds termGrace{2000};
} // namespace

std::unique_ptr<EngineHost> makeEngineHost(const AppPaths& paths, ToolRunner& tools, ToolLimits limits) {
    if (paths.env(QStringLiteral("KIV_PLATFORM_TOOLS")) == QLatin1String("windows"))
        return std::make_unique<WindowsEngineHost>(paths, tools, limits);
    return std::make_unique<LinuxEngineHost>(paths, termGrace);
}
