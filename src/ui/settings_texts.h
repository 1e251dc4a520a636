#pragma once

#include "ui/home_texts.h"

#include <QString>

// What the settings page shows and asks. The key change question shares its title and buttons with the
// main screen's (texts::changeKeyTitle, texts::change, texts::cancel).
namespace texts::settings {

inline const QString noKey = QStringLiteral("Ключ не введён");

// A server's latency in the server list.
inline QString latency(qint64 milliseconds) {
    return QStringLiteral("%1 мс").arg(milliseconds);
}
inline const QString noAnswer = QStringLiteral("нет ответа");

inline const QString whitelistExplanation = QStringLiteral("В VPN только «всегда». Остальное — напрямую.");
inline const QString blacklistExplanation = QStringLiteral("В VPN почти всё. «Никогда» идёт напрямую.");

inline const QString changeKeyText = QStringLiteral("Подключение будет отключено, нужно ввести код заново.");
inline const QString resetTitle = QStringLiteral("Сбросить VPN?");
inline const QString resetText = QStringLiteral(
    "Принудительно остановит туннель Kiv. Если не поможет — останови приложение в настройках Android.");
inline const QString reset = QStringLiteral("Сбросить");

// The group sections.
inline const QString alwaysTitle = QStringLiteral("Всегда через VPN");
inline const QString neverTitle = QStringLiteral("Никогда не через VPN");
inline const QString alwaysExplanation =
    QStringLiteral("Предустановленные и пользовательские группы. Открой группу, чтобы точечно "
                   "выключить домены.");
inline const QString neverExplanation =
    QStringLiteral("В blacklist-режиме эти домены уйдут напрямую. Группы по умолчанию свернуты.");
inline const QString groupsNotYetArrived = QStringLiteral(": группы ещё не пришли");
inline QString groupSubtitle(qsizetype domains, bool enabled) {
    QString subtitle = QString::number(domains) + QStringLiteral(" доменов");
    if (!enabled)
        subtitle += QStringLiteral(" • выключена");
    return subtitle;
}
// The group a domain added on an empty side goes into.
inline const QString customGroup = QStringLiteral("Пользовательские");
inline const QString newGroup = QStringLiteral("Новая группа");
inline const QString editGroup = QStringLiteral("Редактирование группы");

} // namespace texts::settings
