/*
 * Builds the Russian messages for a silent service, a failed connection and an oversized answer.
 * Each message takes the limit itself as its argument and has it formatted by duration() or
 * size(), so the text follows the limit in force.
 */
#pragma once

#include <QString>

#include <chrono>

// What the service client reports when the service's answer breaks its limits.
namespace texts::service {

// Uses seconds only when nothing is lost: 5000 ms reads as 5 seconds, 1500 ms stays in
// milliseconds.
inline QString duration(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0)
        return QStringLiteral("%1 с").arg(time.count() / 1000);
    return QStringLiteral("%1 мс").arg(time.count());
}

// Uses the larger unit only for whole multiples of 1048576: 8388608 bytes reads as 8, while
// 1500000 is given in bytes.
inline QString size(qint64 bytes) {
    constexpr qint64 mebibyte = qint64{1024} * 1024;
    if (bytes % mebibyte == 0)
        return QStringLiteral("%1 МБ").arg(bytes / mebibyte);
    return QStringLiteral("%1 байт").arg(bytes);
}

inline QString silentService(std::chrono::milliseconds idle) {
    return QStringLiteral("Сервис Kiv не отвечает: ни одного байта за %1. Попробуй ещё раз.")
        .arg(duration(idle));
}

inline QString noConnection(std::chrono::milliseconds connect) {
    return QStringLiteral("Нет связи с сервисом Kiv: соединение не установлено за %1. "
                          "Проверь интернет и попробуй ещё раз.")
        .arg(duration(connect));
}

inline QString answerTooLarge(qint64 limit) {
    return QStringLiteral("Ответ сервиса Kiv больше %1: он отброшен.").arg(size(limit));
}

} // namespace texts::service
