#pragma once

#include <QString>

// Texts the connection controller shows in more than one place.
namespace texts {
inline const QString notConnected = QStringLiteral("Не подключено");
inline const QString noConnection = QStringLiteral("Нет связи");
inline const QString noProfile = QStringLiteral("Нет профиля");
inline const QString noServers = QStringLiteral("В профиле нет серверов");
inline const QString addAlwaysRoutes = QStringLiteral("Добавь «всегда через VPN» в Настройках");
inline const QString connected = QStringLiteral("Подключено");
inline const QString notAKey = QStringLiteral("Не похоже на ключ Kiv");
} // namespace texts
