#include "desktop/system_theme.h"

#include <QGuiApplication>
#include <QPalette>

bool systemPrefersDark() {
    // Desktop environments here express their choice through the platform palette.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
