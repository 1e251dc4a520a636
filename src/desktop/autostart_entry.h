#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

struct AppPaths;

// The option that starts the client in the tray without its window, as the entry starts it.
inline const QString hiddenStartOption = QStringLiteral("--hidden");

// What starts the client, hidden, when the user signs in: one entry per user, naming the program.
class AutostartEntry {
public:
    virtual ~AutostartEntry() = default;
    // The program the entry starts, or none when there is no entry.
    virtual QCoro::Task<std::optional<QString>> registeredProgram() = 0;
    // Writes the entry for the program, replacing any other. Throws StateFailure when it cannot.
    virtual QCoro::Task<> write(QString programPath) = 0;
    // Removes the entry; none is no failure. Throws StateFailure when it cannot.
    virtual QCoro::Task<> remove() = 0;
};

// This system's entry: an XDG autostart file on Linux, a task at sign-in on Windows (the client runs with
// administrator rights, which Windows does not grant to programs of the Run key).
std::unique_ptr<AutostartEntry> makeAutostartEntry(const AppPaths& paths);

// Makes the entry follow the switch: on, an entry for this program (a missing one, or one left for another
// path, is written); off, none. Throws as the entry does.
QCoro::Task<> syncAutostart(AutostartEntry& entry, bool wanted, QString programPath);
