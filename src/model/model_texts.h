#pragma once

#include <QString>

// What the profile and the routing state say to the user.
namespace texts::model {

// The label of a domain group that came without one.
inline const QString ungroupedLabel = QStringLiteral("Без группы");
inline const QString noServers = QStringLiteral("В профиле нет серверов");

} // namespace texts::model
