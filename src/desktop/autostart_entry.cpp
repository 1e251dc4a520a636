/*
 * Brings the sign-in entry in line with the switch, reading it first so that an entry already
 * right is left alone.
 */
#include "desktop/autostart_entry.h"

#include "desktop/desktop_log.h"

QCoro::Task<> syncAutostart(AutostartEntry& entry, bool wanted, QString programPath) {
    const std::optional<QString> registered = co_await entry.registeredProgram();
    if (!wanted) {
        if (registered)
            co_await entry.remove();
        co_return;
    }
    // An empty optional equals no path, so a missing entry also goes on to the write.
    if (registered == programPath)
        co_return;
    qCInfo(lcDesktop).noquote() << (registered ? "the sign-in entry named another program; rewritten"
                                               : "sign-in entry written");
    co_await entry.write(std::move(programPath));
}
