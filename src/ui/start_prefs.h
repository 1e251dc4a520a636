#pragma once

#include <QString>

// The settings page's start-up switches, as the preferences store them. Unset until the user first sets
// them: the sign-in entry is then left as it is.
namespace startPrefs {
inline const QString startAtLogin = QStringLiteral("start_at_login");
inline const QString connectAtStart = QStringLiteral("connect_at_start");
} // namespace startPrefs
