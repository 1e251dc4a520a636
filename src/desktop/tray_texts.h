#pragma once

#include <QString>

// What the tray icon shows in its tool tip and menu, and the desktop entry's comment.
namespace texts::tray {

inline const QString idleToolTip = QStringLiteral("Kiv \u00B7 отключено");
inline const QString connectingToolTip = QStringLiteral("Kiv \u00B7 подключение\u2026");
inline const QString connectedToolTip = QStringLiteral("Kiv \u00B7 подключено");
inline const QString failedToolTip = QStringLiteral("Kiv \u00B7 ошибка");

inline const QString disconnect = QStringLiteral("Отключить");
inline const QString cancelConnect = QStringLiteral("Отменить");
inline const QString connect = QStringLiteral("Подключить");
inline const QString showWindow = QStringLiteral("Открыть окно");
inline const QString exit = QStringLiteral("Выйти");
// The desktop entry's comment, as the installed one says.
inline const QString entryComment = QStringLiteral("VPN-клиент");
// The sign-in entry (a file or a task) could not be written or removed.
inline QString autostartNotWritten(const QString& entry) {
    return QStringLiteral("Не удалось изменить автозапуск Kiv (%1).").arg(entry);
}
// Marks the selected server in the menu.
inline const QString selectedMark = QStringLiteral("\u2713 ");

} // namespace texts::tray
