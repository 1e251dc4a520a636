#include "desktop/single_instance_links.h"

#include <QDir>
#include <QSettings>

void registerKivScheme(const QString& programPath) {
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\kiv"), QSettings::NativeFormat);
    classes.setValue(QStringLiteral("Default"), QStringLiteral("URL:Kiv"));
    classes.setValue(QStringLiteral("URL Protocol"), QString());
    const QString command =
        QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\" \"%1\"");
    classes.setValue(QStringLiteral("shell/open/command/Default"), command);
}
