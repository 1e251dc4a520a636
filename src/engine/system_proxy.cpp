/*
 * Switches the Windows per-user proxy off by way of a PowerShell script. The fixed script goes
 * through runPs, which writes it to a temporary file, has the tool runner execute it, and deletes
 * the file before any failure travels on to the caller.
 */
#include "engine/system_proxy.h"

#include "core/failure.h"

#include <QDir>
#include <QTemporaryFile>

// "Stop" makes a failing cmdlet end the script, so the exit code tells runPs about it. The type
// check is there because Add-Type cannot define one class twice in a session.
QString SystemProxyWindows::resetScript() {
    return QStringLiteral(R"ps($ErrorActionPreference = 'Stop'
Set-ItemProperty -Path 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Internet Settings' -Name 'ProxyEnable' -Value 0 -Type DWord
if (-not ('KivWinINet' -as [type])) {
    Add-Type -TypeDefinition @"
using System;
using System.Runtime.InteropServices;
public class KivWinINet {
    [DllImport("wininet.dll", SetLastError = true)]
    public static extern bool InternetSetOption(IntPtr hInternet, int dwOption, IntPtr lpBuffer, int dwBufferLength);
}
"@
}
[void][KivWinINet]::InternetSetOption([IntPtr]::Zero, 39, [IntPtr]::Zero, 0)
[void][KivWinINet]::InternetSetOption([IntPtr]::Zero, 37, [IntPtr]::Zero, 0)
)ps");
}

QCoro::Task<> SystemProxyWindows::disable(ToolRunner& tools, AppPaths paths,
                                          std::chrono::milliseconds limit) {
    co_await runPs(tools, std::move(paths), resetScript(), limit);
}

QCoro::Task<> SystemProxyWindows::runPs(ToolRunner& tools, AppPaths paths, QString script,
                                        std::chrono::milliseconds limit) {
    // Created exclusively under a random name, so no other program can plant or swap the script.
    QTemporaryFile file(paths.tempDir + QStringLiteral("/kiv_sysproxy_XXXXXXXXXXXXXXXX.ps1"));
    // The file is deleted by name below, after PowerShell has ended.
    file.setAutoRemove(false);
    if (!file.open())
        throw StateFailure(QStringLiteral("proxy win: ") + file.errorString());
    const QString path = QDir::toNativeSeparators(file.fileName());
    const QByteArray content = script.toUtf8();
    // A short write or a failed flush counts as failure, so a truncated script is never run.
    const bool written = file.write(content) == content.size() && file.flush();
    file.close();
    std::exception_ptr failure;
    try {
        if (!written)
            throw StateFailure(QStringLiteral("proxy win: ") + file.errorString());
        const QStringList arguments{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                                    QStringLiteral("Bypass"), QStringLiteral("-File"), path};
        const ToolResult result = co_await tools.run(QStringLiteral("powershell"), arguments, limit);
        if (result.exitCode != 0) {
            const QString error = result.standardError.trimmed();
            throw StateFailure(QStringLiteral("proxy win: ") +
                               (error.isEmpty() ? result.standardOutput.trimmed() : error));
        }
    } catch (...) {
        // Held back so that the file is removed first, whether the write, the run or the script
        // itself failed.
        failure = std::current_exception();
    }
    QFile::remove(file.fileName());
    if (failure)
        std::rethrow_exception(failure);
}
