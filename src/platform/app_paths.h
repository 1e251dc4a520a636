#pragma once

#include <QProcessEnvironment>
#include <QString>

// The places the client reads and writes, and its environment. Production values come from system();
// tests build one over temporary directories.
struct AppPaths {
    QString supportDir;    // per-user, machine-local application data directory (the engine's document)
    QString configDir;     // per-user configuration directory (the preference store)
    QString tempDir;       // the system's temporary directory
    QString executableDir; // directory of the running executable (the engine lies beside it)
    QProcessEnvironment environment;

    // Creates supportDir and configDir when missing.
    static AppPaths system();

    QString preferenceFile() const;
    // The client's log file, in supportDir: logs/kiv.log, with older ones beside it.
    QString logFile() const;
    QString env(const QString& name) const { return environment.value(name); }
};
