/*
 * Finds out which processes listen on the engine's mixed port by running netstat and reading the
 * ids from its text, then asks tasklist for each id's image name. The name decides what happens
 * next: a listener with the engine's name is killed through taskkill, and another program ends the
 * attempt with a StateFailure. After the kills comes a pause and a second look at the port,
 * because only a fresh listing shows whether it was released. No state is kept between calls. The
 * tools run one after another, each under its own limit.
 */
#include "vpn/port_guard.h"

#include "core/failure.h"
#include "vpn/engine_texts.h"

#include <QCoroTimer>
#include <QRegularExpression>

#include <algorithm>

namespace {

QRegularExpression listenerPattern(const QString& address) {
    return QRegularExpression(QStringLiteral(R"(TCP\s+%1:%2\s+\S+\s+LISTENING\s+(\d+))")
                                  .arg(QRegularExpression::escape(address))
                                  .arg(PortGuard::mixedPort),
                              QRegularExpression::CaseInsensitiveOption);
}

// Windows translates the state column ("ABHÖREN" in German), and prints it in a code page of its own; the
// foreign address of a listening IPv4 socket reads the same in every language.
QRegularExpression anyLanguageListenerPattern(const QString& address) {
    // The state may hold unreadable bytes or several words, so it is skipped lazily and the id is
    // taken as the last number before the end of the line.
    return QRegularExpression(QStringLiteral(R"(TCP\s+%1:%2\s+0\.0\.0\.0:0\s+\S.*?\s+(\d+)\s*$)")
                                  .arg(QRegularExpression::escape(address))
                                  .arg(PortGuard::mixedPort),
                              QRegularExpression::CaseInsensitiveOption);
}

// A substring test, so "sing-box.exe" and a renamed "My-SingBox.exe" both count as the engine and
// may be killed.
bool isEngineName(const QString& name) {
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("sing-box")) || lower.contains(QLatin1String("singbox"));
}

} // namespace

QList<qint64> PortGuard::parseWindowsNetstatPids(const QString& text) {
    static const QList<QRegularExpression> patterns{listenerPattern(QStringLiteral("127.0.0.1")),
                                                    listenerPattern(QStringLiteral("0.0.0.0")),
                                                    anyLanguageListenerPattern(QStringLiteral("127.0.0.1")),
                                                    anyLanguageListenerPattern(QStringLiteral("0.0.0.0"))};
    QList<qint64> pids;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (const QRegularExpression& pattern : patterns) {
            // Trimming drops the carriage return that Windows tools put before the line feed.
            const QRegularExpressionMatch match = pattern.match(line.trimmed());
            if (match.hasMatch()) {
                pids.append(match.captured(1).toLongLong());
                // An English line fits both kinds of pattern; one match per line is enough.
                break;
            }
        }
    }
    // One process may listen on both addresses and so appear twice. std::unique drops only
    // neighbouring duplicates, hence the sort first.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

QCoro::Task<QList<PortListener>> PortGuard::parseWindowsNetstatSync(ToolRunner& tools, ToolLimits limits,
                                                                    QString text) {
    // The raw string needs the delimiter "re" because the pattern itself contains a parenthesis
    // followed by a quote.
    static const QRegularExpression quotedName(QStringLiteral(R"re(^"([^"]+)")re"));
    QList<PortListener> listeners;
    for (const qint64 pid : parseWindowsNetstatPids(text)) {
        // CSV without a header row puts the quoted image name at the very start of the output.
        const QStringList arguments{QStringLiteral("/FI"), QStringLiteral("PID eq %1").arg(pid),
                                    QStringLiteral("/FO"), QStringLiteral("CSV"), QStringLiteral("/NH")};
        const ToolResult answer = co_await tools.run(QStringLiteral("tasklist"), arguments, limits.tasklist);
        const QRegularExpressionMatch match = quotedName.match(answer.standardOutput.trimmed());
        // Output that does not start with a quoted field, as when the process has ended meanwhile,
        // gives a name like "pid-4321". That is no engine name, so ensureMixedPortFree refuses it
        // instead of killing.
        listeners.append({match.hasMatch() ? match.captured(1) : QStringLiteral("pid-%1").arg(pid), pid});
    }
    co_return listeners;
}

QCoro::Task<QList<PortListener>> PortGuard::listenersOnPort(ToolRunner& tools, ToolLimits limits) {
    // Numeric output is required: the patterns look for plain addresses and ports, and the "o"
    // adds the id column.
    const QStringList arguments{QStringLiteral("-ano"), QStringLiteral("-p"), QStringLiteral("tcp")};
    const ToolResult listing = co_await tools.run(QStringLiteral("netstat"), arguments, limits.netstat);
    co_return co_await parseWindowsNetstatSync(tools, limits, listing.standardOutput);
}

QCoro::Task<> PortGuard::kill(ToolRunner& tools, ToolLimits limits, qint64 pid) {
    const QStringList arguments{QStringLiteral("/PID"), QString::number(pid), QStringLiteral("/F")};
    // The tool's result is not looked at; the second listing in ensureMixedPortFree tells whether
    // the kill worked.
    co_await tools.run(QStringLiteral("taskkill"), arguments, limits.taskkill);
}

QCoro::Task<> PortGuard::ensureMixedPortFree(ToolRunner& tools, ToolLimits limits, Timing timing) {
    const QList<PortListener> listeners = co_await listenersOnPort(tools, limits);
    if (listeners.isEmpty())
        co_return;
    // Listeners come in ascending id order, so an engine with a lower id than a foreign program is
    // already killed when the throw happens.
    for (const PortListener& listener : listeners) {
        if (!isEngineName(listener.name))
            throw StateFailure(texts::engine::portTaken(mixedPort, listener.name, listener.pid));
        co_await kill(tools, limits, listener.pid);
    }
    co_await QCoro::sleepFor(timing.recheckDelay);
    const QList<PortListener> remaining = co_await listenersOnPort(tools, limits);
    if (remaining.isEmpty())
        co_return;
    QStringList described;
    for (const PortListener& listener : remaining)
        described.append(listener.name + QLatin1Char(':') + QString::number(listener.pid));
    throw StateFailure(texts::engine::portStillTaken(mixedPort, described.join(QStringLiteral(", "))));
}

QCoro::Task<bool> PortGuard::anySingBoxRunning(ToolRunner& tools, ToolLimits limits) {
    const QStringList arguments{QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq sing-box.exe"),
                                QStringLiteral("/FO"), QStringLiteral("CSV"), QStringLiteral("/NH")};
    const ToolResult answer = co_await tools.run(QStringLiteral("tasklist"), arguments, limits.tasklist);
    // The output text is searched because tasklist prints a message, not nothing, when no process
    // fits the filter.
    co_return answer.standardOutput.toLower().contains(QLatin1String("sing-box.exe"));
}
