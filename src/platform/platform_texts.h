#pragma once

#include <QString>

#include <chrono>

// What the operating system's seams report to the user.
namespace texts::platform {

inline QString toolTimedOut(const QString& tool, std::chrono::milliseconds limit) {
    return QStringLiteral("%1 не ответил за %2 мс").arg(tool).arg(limit.count());
}

} // namespace texts::platform
