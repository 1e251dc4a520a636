#include "desktop/autostart_entry.h"

#include "desktop/scheduled_task_autostart.h"
#include "desktop/xdg_autostart_entry.h"
#include "platform/app_paths.h"

#include <QStandardPaths>

// The Windows task stays selectable here, like the engine's Windows backend, so its logic runs in tests.
std::unique_ptr<AutostartEntry> makeAutostartEntry(const AppPaths& paths) {
    if (paths.env(QStringLiteral("KIV_PLATFORM_TOOLS")) == QLatin1String("windows"))
        return std::make_unique<ScheduledTaskAutostart>(
            std::make_unique<ProcessToolRunner>(paths.environment));
    QString config = paths.env(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty())
        config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<XdgAutostartEntry>(config + QStringLiteral("/autostart"));
}
