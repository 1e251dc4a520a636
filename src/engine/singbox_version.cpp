/*
 * Takes the engine's version from its printed text: "sing-box version 1.12.3" gives 1, 12 and 3,
 * and text without a match gives nothing.
 */
#include "engine/singbox_version.h"

#include <QRegularExpression>

std::optional<SingboxVersion> SingboxVersion::parse(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(version\s+(\d+)\.(\d+)\.(\d+))"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return SingboxVersion{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}
