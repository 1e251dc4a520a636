/*
 * Reads the user's app theme from the registry: 0 means dark, and a missing value counts as light.
 */
#include "desktop/system_theme.h"

#include <QSettings>

bool systemPrefersDark() {
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
}
