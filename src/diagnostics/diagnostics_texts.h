/*
 * Holds the Russian wording of the diagnostics report in one place, apart from the code that
 * arranges it. Labels that take a value end in a colon and a space, because the value is appended
 * directly; section headings carry no colon.
 */
#pragma once

#include <QString>

// The diagnostics report's own words.
namespace texts::diagnostics {

inline const QString title = QStringLiteral("Диагностика Kiv");
inline const QString madeAt = QStringLiteral("Создан: ");
inline const QString clientVersion = QStringLiteral("Версия Kiv: ");
inline const QString system = QStringLiteral("Система: ");
inline const QString engineVersion = QStringLiteral("Версия sing-box: ");
inline const QString connection = QStringLiteral("Подключение");
inline const QString engineOutput = QStringLiteral("Последний вывод sing-box");
// A function, since the heading names the number of lines really shown: 37 lines give "(последние
// строки: 37)", even if more were asked for.
inline QString logLines(qsizetype count) {
    return QStringLiteral("Журнал (последние строки: %1)").arg(count);
}
// Stands in for the lines of an empty section.
inline const QString nothing = QStringLiteral("нет");
inline const QString versionUnreadable = QStringLiteral("не удалось прочитать");

inline const QString state = QStringLiteral("Состояние: ");
inline const QString server = QStringLiteral("Сервер: ");
inline const QString engine = QStringLiteral("sing-box: ");
inline const QString engineRunning = QStringLiteral("запущен");
inline const QString engineNotRunning = QStringLiteral("не запущен");
// Ends like a label, so that a reason can follow it.
inline const QString engineUnknown = QStringLiteral("неизвестно: ");
inline const QString stateNotKnownHere = QStringLiteral("известно только окну Kiv");

} // namespace texts::diagnostics
