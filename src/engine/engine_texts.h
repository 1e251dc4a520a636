#pragma once

#include <QString>
#include <QStringList>

// What the engine, its port guard and the tunnel report to the user.
namespace texts::engine {

inline const QString engineMissing =
    QStringLiteral("sing-box.exe не найден рядом с Kiv.\nПереустанови клиент с GitHub Releases.");
inline const QString engineMissingOnLinux =
    QStringLiteral("sing-box не найден ни рядом с Kiv, ни в папке данных Kiv, ни в PATH.\n"
                   "Установи sing-box и нажми Connect ещё раз.");
inline const QString driverMissing =
    QStringLiteral("Windows TUN: рядом с sing-box.exe нет wintun.dll.\n"
                   "Переустанови Kiv с GitHub Releases (в пакете должны быть оба файла).");

inline const QString portNeverOpened = QStringLiteral("порт 2080 не открылся за 25с");
// Followed by the engine's own output.
inline const QString engineDidNotStart = QStringLiteral("sing-box не запустился:\n");

inline const QString tunnelBusy = QStringLiteral("Windows TUN: адаптер занят или нет прав администратора.\n");
// The engine's own attempt failed; its output follows.
inline const QString tunnelBusyRetrySoon =
    tunnelBusy + QStringLiteral("Подожди секунду и нажми Connect ещё раз.\n");
inline const QString tunnelBusyRetryLater =
    tunnelBusy + QStringLiteral("Подожди 2\u20133 сек и нажми Connect ещё раз.");

// The engine runs without the right to create the TUN adapter; enginePath: where it lies.
inline QString tunNeedsNetAdmin(const QString& enginePath) {
    return QStringLiteral("Linux TUN: у sing-box нет права CAP_NET_ADMIN.\n"
                          "Выдай его: sudo setcap cap_net_admin+ep %1")
        .arg(enginePath);
}

inline QString portTaken(int port, const QString& process, qint64 pid) {
    return QStringLiteral("Порт %1 занят процессом %2 (pid %3), не sing-box. Освободи вручную.")
        .arg(QString::number(port), process, QString::number(pid));
}
inline QString portStillTaken(int port, const QString& listeners) {
    return QStringLiteral("Порт %1 всё ещё занят после kill: %2").arg(QString::number(port), listeners);
}

// A live session that stopped: why, while it is being brought back.
inline const QString serverSilent = QStringLiteral("Сервер не отвечает");
inline const QString waitingForNetwork = QStringLiteral("Нет сети — жду подключения");
// The engine ended by itself; the last line of its output follows when it said anything.
inline QString engineEnded(const QString& output) {
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString ended = QStringLiteral("sing-box остановился");
    return lines.isEmpty() ? ended : ended + QStringLiteral(": ") + lines.last().trimmed();
}

// The group the old settings' own always-through-VPN domains move into.
inline const QString customGroupLabel = QStringLiteral("Пользовательские");

} // namespace texts::engine
