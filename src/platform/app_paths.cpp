#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

AppPaths AppPaths::system() {
    AppPaths paths;
    paths.supportDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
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
