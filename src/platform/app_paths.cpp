#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

AppPaths AppPaths::system() {
    AppPaths paths;
    // The engine's document holds the server's credentials: it stays on this machine, never in a folder
    // that roams with the user's profile. Older versions wrote it to the roaming folder.
    paths.supportDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString roaming = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (roaming != paths.supportDir)
        QFile::remove(roaming + QStringLiteral("/sing-box.json"));
    paths.configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    paths.tempDir = QDir::tempPath();
    paths.executableDir = QCoreApplication::applicationDirPath();
    paths.environment = QProcessEnvironment::systemEnvironment();
    QDir().mkpath(paths.supportDir);
    QDir().mkpath(paths.configDir);
    return paths;
}

QString AppPaths::preferenceFile() const {
    return configDir + QStringLiteral("/preferences.json");
}

QString AppPaths::logFile() const {
    return supportDir + QStringLiteral("/logs/kiv.log");
}
