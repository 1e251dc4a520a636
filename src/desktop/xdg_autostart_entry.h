#pragma once

#include "desktop/autostart_entry.h"

// The user's XDG autostart file, kiv.desktop in the autostart folder (~/.config/autostart). The program it
// starts is kept in a key of its own, so it is read back exactly, however the Exec line had to quote it.
class XdgAutostartEntry : public AutostartEntry {
public:
    explicit XdgAutostartEntry(QString folder);

    QCoro::Task<std::optional<QString>> registeredProgram() override;
    QCoro::Task<> write(QString programPath) override;
    QCoro::Task<> remove() override;

private:
    QString path() const;
    QString m_folder;
};
