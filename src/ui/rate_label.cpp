/*
 * Scales a byte rate down by 1024 until its rounded figure is below 1000 or the units run out,
 * then writes it with a Russian decimal comma.
 */
#include "ui/rate_label.h"

#include "ui/home_texts.h"

#include <QLocale>

#include <array>
#include <cmath>

QString rateLabel(double bytesPerSecond) {
    const std::array<const QString*, 4> units{&texts::bytesPerSecond, &texts::kilobytesPerSecond,
                                              &texts::megabytesPerSecond, &texts::gigabytesPerSecond};
    double value = std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? bytesPerSecond : 0;
    std::size_t unit = 0;
    // The unit is chosen by the figure as shown, so 999.7 bytes read as kilobytes rather than "1000 Б/с".
    while (unit + 1 < units.size() && std::round(value) >= 1000) {
        value /= 1024;
        ++unit;
    }
    const QString separator = QStringLiteral("\u00A0");
    const double tenths = std::round(value * 10) / 10;
    // The test uses the rounded tenths, so 99.96 counts as 100 and prints as "100", not "100,0".
    if (unit == 0 || tenths >= 100)
        return QString::number(std::llround(value)) + separator + *units.at(unit);
    return QLocale(QLocale::Russian).toString(tenths, 'f', 1) + separator + *units.at(unit);
}
