#pragma once

#include <QString>

// What the group editor shows, and the domain items' preset labels both pages show.
namespace texts::groupEditor {

inline const QString untitled = QStringLiteral("Без названия");
inline QString heading(qsizetype domains) {
    return QStringLiteral("Домены в группе (") + QString::number(domains) + QLatin1Char(')');
}

inline const QString presetYoutube = QStringLiteral("YouTube");
inline const QString presetInstagram = QStringLiteral("Instagram");
inline const QString presetTelegram = QStringLiteral("Telegram");
inline const QString presetDiscord = QStringLiteral("Discord");
inline const QString presetAi = QStringLiteral("AI (ChatGPT и др.)");
inline const QString presetCustom = QStringLiteral("Прочее");

} // namespace texts::groupEditor
