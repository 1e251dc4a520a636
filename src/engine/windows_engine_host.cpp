/*
 * Answers questions about engine processes on Windows by running the system's command-line tools
 * and reading the text they print. A port lookup takes two steps: netstat yields process ids, then
 * tasklist yields a name for each id. Processes are ended through taskkill, by id or by image
 * name, and its result is not looked at here. Each run is given its own time limit from
 * ToolLimits.
 */
#include "engine/windows_engine_host.h"

#include "core/failure.h"
#include "engine/engine_texts.h"
#include "engine/system_proxy.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString windowsEngineName = QStringLiteral("sing-box.exe");

QRegularExpression listenerPattern(const QString& address, int port) {
    return QRegularExpression(QStringLiteral(R"(TCP\s+%1:%2\s+\S+\s+LISTENING\s+(\d+))")
                                  .arg(QRegularExpression::escape(address))
                                  .arg(port),
                              QRegularExpression::CaseInsensitiveOption);
}

// Windows translates the state column ("ABHÖREN" in German), and prints it in a code page of its own; the
// foreign address of a listening IPv4 socket reads the same in every language.
QRegularExpression anyLanguageListenerPattern(const QString& address, int port) {
    // The state may be several words long, so it is matched loosely; the anchor at the end makes
    // the captured digits the last column, which is the process id.
    return QRegularExpression(QStringLiteral(R"(TCP\s+%1:%2\s+0\.0\.0\.0:0\s+\S.*?\s+(\d+)\s*$)")
                                  .arg(QRegularExpression::escape(address))
                                  .arg(port),
                              QRegularExpression::CaseInsensitiveOption);
}

QString joinPath(std::initializer_list<QString> parts) {
    QStringList list(parts);
    return list.join(QDir::separator());
}

bool isFile(const QString& path) {
    return QFileInfo(path).isFile();
}

} // namespace

// The tool runner is kept by reference and must outlive this host.
WindowsEngineHost::WindowsEngineHost(AppPaths paths, ToolRunner& tools, ToolLimits limits)
    : m_paths(std::move(paths)), m_tools(tools), m_limits(limits) {}

// The order decides which copy wins: the one beside the program, then two per-user folders, and
// only then whatever the search path offers.
QCoro::Task<QString> WindowsEngineHost::findEngine() {
    QStringList candidates{joinPath({m_paths.executableDir, windowsEngineName})};
    const QString localData = m_paths.env(QStringLiteral("LOCALAPPDATA"));
    // With an empty variable the joined paths would begin with a separator and point at the root
    // of the current drive.
    if (!localData.isEmpty()) {
        candidates.append(
            joinPath({localData, QStringLiteral("Programs"), QStringLiteral("Kiv"), windowsEngineName}));
        candidates.append(joinPath({localData, QStringLiteral("Kiv"), windowsEngineName}));
    }
    for (const QString& candidate : candidates)
        if (isFile(candidate))
            co_return candidate;
    const QStringList whereArguments{windowsEngineName};
    const ToolResult found = co_await m_tools.run(QStringLiteral("where"), whereArguments, m_limits.where);
    if (found.exitCode == 0) {
        // "where" prints one match per line; the first is taken, and trimming removes the carriage
        // return left by the split.
        const QString first = found.standardOutput.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!first.isEmpty() && isFile(first))
            co_return first;
    }
    throw StateFailure(texts::engine::engineMissing);
}

QString WindowsEngineHost::driverLibrary() const {
    return QStringLiteral("wintun.dll");
}

QList<qint64> WindowsEngineHost::parseNetstatPids(const QString& text, int port) {
    const QList<QRegularExpression> patterns{listenerPattern(QStringLiteral("127.0.0.1"), port),
                                             listenerPattern(QStringLiteral("0.0.0.0"), port),
                                             anyLanguageListenerPattern(QStringLiteral("127.0.0.1"), port),
                                             anyLanguageListenerPattern(QStringLiteral("0.0.0.0"), port)};
    QList<qint64> pids;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (const QRegularExpression& pattern : patterns) {
            const QRegularExpressionMatch match = pattern.match(line.trimmed());
            if (match.hasMatch()) {
                pids.append(match.captured(1).toLongLong());
                // One id per line: an English line fits both the strict and the any-language
                // pattern and would otherwise be added twice.
                break;
            }
        }
    }
    // std::unique drops only neighbouring duplicates, so sorting comes first: 4321, 900, 4321
    // becomes 900, 4321. A process listening on both addresses is thus named once.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

QCoro::Task<QList<PortListener>> WindowsEngineHost::nameNetstatListeners(ToolRunner& tools, ToolLimits limits,
                                                                         QString text, int port) {
    // The first quoted CSV field is the image name: "sing-box.exe","4321" gives sing-box.exe.
    static const QRegularExpression quotedName(QStringLiteral(R"re(^"([^"]+)")re"));
    QList<PortListener> listeners;
    for (const qint64 pid : parseNetstatPids(text, port)) {
        const QStringList arguments{QStringLiteral("/FI"), QStringLiteral("PID eq %1").arg(pid),
                                    QStringLiteral("/FO"), QStringLiteral("CSV"), QStringLiteral("/NH")};
        const ToolResult answer = co_await tools.run(QStringLiteral("tasklist"), arguments, limits.tasklist);
        const QRegularExpressionMatch match = quotedName.match(answer.standardOutput.trimmed());
        // A process may have ended since the listing was taken; its listener is still reported,
        // under a name such as pid-4321.
        listeners.append({match.hasMatch() ? match.captured(1) : QStringLiteral("pid-%1").arg(pid), pid});
    }
    co_return listeners;
}

QCoro::Task<QList<PortListener>> WindowsEngineHost::listenersOnPort(int port) {
    // The patterns rely on these switches: -n keeps addresses and ports numeric, and -o adds the
    // process id column.
    const QStringList arguments{QStringLiteral("-ano"), QStringLiteral("-p"), QStringLiteral("tcp")};
    const ToolResult listing = co_await m_tools.run(QStringLiteral("netstat"), arguments, m_limits.netstat);
    co_return co_await nameNetstatListeners(m_tools, m_limits, listing.standardOutput, port);
}

QCoro::Task<bool> WindowsEngineHost::anyEngineRunning() {
    const QStringList arguments{QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq ") + windowsEngineName,
                                QStringLiteral("/FO"), QStringLiteral("CSV"), QStringLiteral("/NH")};
    const ToolResult answer = co_await m_tools.run(QStringLiteral("tasklist"), arguments, m_limits.tasklist);
    // tasklist also exits with 0 when its filter matches nothing, so the name in the output
    // decides. The output is lower-cased because the comparison is case-sensitive and the constant
    // is lower-case.
    co_return answer.standardOutput.toLower().contains(windowsEngineName);
}

QCoro::Task<> WindowsEngineHost::endProcess(qint64 pid) {
    const QStringList arguments{QStringLiteral("/PID"), QString::number(pid), QStringLiteral("/F")};
    co_await m_tools.run(QStringLiteral("taskkill"), arguments, m_limits.taskkill);
}

// /T ends the child processes too, whereas endProcess ends the given id alone.
QCoro::Task<> WindowsEngineHost::endEngineTree(qint64 pid) {
    const QStringList arguments{QStringLiteral("/PID"), QString::number(pid), QStringLiteral("/T"),
                                QStringLiteral("/F")};
    co_await m_tools.run(QStringLiteral("taskkill"), arguments, m_limits.taskkill);
}

// Selecting by image name also reaches engines that this program did not start.
QCoro::Task<> WindowsEngineHost::endAllEngines() {
    const QStringList arguments{QStringLiteral("/IM"), windowsEngineName, QStringLiteral("/T"),
                                QStringLiteral("/F")};
    co_await m_tools.run(QStringLiteral("taskkill"), arguments, m_limits.taskkill);
}

QCoro::Task<> WindowsEngineHost::resetSystemProxy() {
    co_await SystemProxyWindows::disable(m_tools, m_paths, m_limits.powershell);
}
