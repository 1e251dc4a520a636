#pragma once

#include <QString>

// The settings page's start-up switches, as the preferences store them. Unset until the user first sets
// them: the sign-in entry is then left as it is.
namespace startPrefs {
inline const QString startAtLogin = QStringLiteral("start_at_login");
inline const QString connectAtStart = QStringLiteral("connect_at_start");
// Whether a lost session is brought back by itself; on unless the user turned it off.
inline const QString recoverConnection = QStringLiteral("recover_connection");
} // namespace startPrefs
