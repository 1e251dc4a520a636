#include "platform/process_ending.h"

#include "platform/platform_log.h"

#include <QCoroTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// A process that ended but was not yet collected by its parent counts as gone: it runs nothing.
bool isGone(qint64 pid) {
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (comm) state ...": the name may hold spaces and parentheses, the state follows the last one.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(") ");
    return nameEnd >= 0 && line.mid(nameEnd + 2, 1) == "Z";
}

} // namespace

QCoro::Task<> endProcessBySignals(qint64 pid, std::chrono::milliseconds bound) {
    if (pid <= 0)
        co_return;
    if (::kill(pid_t(pid), SIGTERM) != 0) {
        const int error = errno;
        if (error != ESRCH)
            qCWarning(lcPlatform).noquote() << QStringLiteral("process %1 cannot be ended: %2")
                                                   .arg(pid)
                                                   .arg(QString::fromLocal8Bit(std::strerror(error)));
        co_return;
    }
    const std::chrono::milliseconds poll{20};
    for (auto waited = std::chrono::milliseconds::zero(); waited < bound; waited += poll) {
        if (isGone(pid))
            co_return;
        co_await QCoro::sleepFor(poll);
    }
    if (isGone(pid))
        co_return;
    qCWarning(lcPlatform).noquote() << QStringLiteral(
                                           "process %1 did not end within %2 ms of TERM; killing it")
                                           .arg(pid)
                                           .arg(bound.count());
    ::kill(pid_t(pid), SIGKILL);
}
