/*
 * Makes the scheduled task the sign-in entry, its tools run with the given environment.
 */
#include "desktop/autostart_entry.h"

#include "desktop/scheduled_task_autostart.h"
#include "platform/app_paths.h"

std::unique_ptr<AutostartEntry> makeAutostartEntry(const AppPaths& paths) {
    return std::make_unique<ScheduledTaskAutostart>(std::make_unique<ProcessToolRunner>(paths.environment));
}
