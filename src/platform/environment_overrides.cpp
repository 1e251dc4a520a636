/*
 * Removes a fixed list of variables from the process's environment and reports which were set; the
 * default choice depends on build type and elevation.
 */
#include "platform/environment_overrides.h"

#include "platform/elevation.h"

#include <QtGlobal>

#include <array>

namespace {
constexpr std::array overrides{
    "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH", "KIV_SERVICE_URL",
    "KIV_DEMO",       "KIV_PLATFORM_TOOLS"};
} // namespace

bool environmentOverridesTrusted() {
#ifdef QT_NO_DEBUG
    return !runsElevated();
#else
    return true;
#endif
}

QStringList dropEnvironmentOverrides(bool trusted) {
    QStringList dropped;
    if (trusted)
        return dropped;
    for (const char* name : overrides) {
        // A variable set to an empty value also counts as set and is reported.
        if (qEnvironmentVariableIsSet(name)) {
            qunsetenv(name);
            dropped << QString::fromLatin1(name);
        }
    }
    return dropped;
}
