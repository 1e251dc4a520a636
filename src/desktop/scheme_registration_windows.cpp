/*
 * Writes the per-user registry keys that make Windows open kiv links with the given program;
 * QSettings uses "Default" for a key's unnamed value.
 */
#include "desktop/single_instance_links.h"

#include <QSettings>

void registerKivScheme(const QString& programPath) {
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\kiv"), QSettings::NativeFormat);
    classes.setValue(QStringLiteral("Default"), QStringLiteral("URL:Kiv"));
    classes.setValue(QStringLiteral("URL Protocol"), QString());
    classes.setValue(QStringLiteral("shell/open/command/Default"), kivSchemeCommand(programPath));
}
