/*
 * Brings the tunnel up by writing the engine's JSON document, checking that the driver library
 * lies beside the engine where the host names one, and starting the process on that document. The
 * control secret is shared state: it goes into the document and is what health probes later
 * present, so a start replaces it only when no engine is held. Start failures with a recognised
 * cause become messages for the user. On the way down the system proxy is reset before the engine
 * is stopped.
 */
#include "engine/kiv_tunnel.h"

#include "core/failure.h"
#include "engine/engine_log.h"
#include "engine/engine_texts.h"
#include "engine/singbox_config.h"
#include "platform/log_mask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <array>

namespace {

// 128 bits from the system's secure source, as hex; kept out of the log.
QString freshSecret() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Four 32-bit words are 16 bytes, which makes 32 hex digits.
    QString secret =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
    logMask().hide(secret);
    return secret;
}

void writeOwnerOnly(const QString& path, const QByteArray& content) {
    // QSaveFile writes to a temporary file that takes the target's place only on commit. The steps
    // are chained with &&, so the first failure skips commit and leaves the previous document as
    // it was.
    QSaveFile file(path);
    // The document carries the server's credentials: no one else may read it, even for a moment.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(content) == content.size() && file.commit();
    if (!written)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

// Members are initialised in declaration order, so process reads paths before m_paths moves from
// it. Declaring m_paths ahead of process would hand process a moved-from value.
KivTunnel::KivTunnel(AppPaths paths, ToolRunner& tools, QString serviceHost, SingboxProcessTiming timing)
    : process(paths, tools, timing), m_paths(std::move(paths)), m_serviceHost(std::move(serviceHost)),
      m_controlSecret(freshSecret()) {}

QString KivTunnel::documentPath() const {
    return m_paths.supportDir + QStringLiteral("/sing-box.json");
}

void KivTunnel::removeDocument() {
    QFile::remove(documentPath());
}

QCoro::Task<QString> KivTunnel::writeDesktopConfig(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                                   OrderedStringSet presets) {
    const QString path = documentPath();
    // Asked before the build, because the document is built according to what the installed engine
    // supports.
    const bool tunDnsModeSupported = co_await process.supportsTunDnsMode();
    const nlohmann::ordered_json document = SingboxConfigBuilder::build(
        domains, endpoint, mode, presets, tunDnsModeSupported, m_serviceHost, m_controlSecret);
    writeOwnerOnly(path, SingboxConfigBuilder::serialize(document));
    co_return path;
}

QCoro::Task<> KivTunnel::start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                               OrderedStringSet presets) {
    return startEngine(std::move(domains), std::move(endpoint), mode, std::move(presets), true);
}

QCoro::Task<> KivTunnel::restartOnce(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                     OrderedStringSet presets) {
    // A start keeps a held engine as it is, so the engine has to be ended first for the new
    // endpoint to take effect.
    if (process.isRunning())
        co_await stop(false);
    co_await startEngine(std::move(domains), std::move(endpoint), mode, std::move(presets), false);
}

QCoro::Task<> KivTunnel::startEngine(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                     OrderedStringSet presets, bool retry) {
    qCInfo(lcEngine).noquote() << "tunnel start:" << proxyModeName(mode) << "mode," << domains.size()
                               << "domains," << presets.size() << "presets,"
                               << (process.isRunning() ? "engine held" : "new engine");
    // A held engine keeps running with the secret it was started with.
    if (!process.isRunning())
        m_controlSecret = freshSecret();
    // Written once the secret is settled, because the document contains it. This also happens
    // ahead of the driver check, so a start refused there has already replaced the document.
    const QString file =
        co_await writeDesktopConfig(std::move(domains), std::move(endpoint), mode, std::move(presets));
    const QString program = co_await process.resolveBinary();
    const QString driver = process.host().driverLibrary();
    // A host that needs no driver answers an empty name, which skips the check.
    if (!driver.isEmpty() &&
        !QFileInfo(QFileInfo(program).absolutePath() + QDir::separator() + driver).isFile()) {
        qCWarning(lcEngine) << "the TUN driver library is missing beside the engine";
        throw StateFailure(texts::engine::driverMissing);
    }
    process.onExit = onEngineExit;
    std::exception_ptr failure;
    try {
        co_await process.start(file, retry);
        qCInfo(lcEngine) << "tunnel up";
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCInfo(lcEngine).noquote() << "tunnel start failed (" + failureKindName(failure) + ")";
    // The typed failure comes first because it has a definite remedy, the setcap command for this
    // very program. Only then is the text searched for TUN trouble, and whatever stays
    // unrecognised is rethrown unchanged.
    if (failureKind(failure) == FailureKind::TunPermission)
        throw StateFailure(texts::engine::tunNeedsNetAdmin(program), FailureKind::TunPermission);
    if (looksLikeTunPermissionError(failure, process.recentLog()))
        throw StateFailure(texts::engine::tunnelBusyRetryLater);
    std::rethrow_exception(failure);
}

// Searches the failure's message together with the engine's recent output, lower-cased to match
// the phrases. The last test catches other wordings: "TUN setup: no permission" matches because it
// holds both "tun" and "permission".
bool KivTunnel::looksLikeTunPermissionError(const std::exception_ptr& failure, const QString& log) {
    const QString text = (failureText(failure) + QLatin1Char('\n') + log).toLower();
    return containsAnyWord(text,
                           {"operation not permitted", "permission denied", "access is denied",
                            "cap_net_admin", "cannot create tun", "configure tun interface",
                            "initialization has already been completed", "open interface take too much time",
                            "wintun", "utun", "failed to find dns servers"}) ||
           (text.contains(QLatin1String("tun")) && text.contains(QLatin1String("permission")));
}

QCoro::Task<> KivTunnel::stop(bool settle) {
    qCInfo(lcEngine) << "tunnel stop";
    try {
        // A failure here must not keep the engine from being stopped below.
        co_await process.host().resetSystemProxy();
    } catch (...) {
        // Only helps: a proxy left on is switched off by the next stop.
    }
    // The process keeps its exit callback aside while it stops, so this ending never reaches onEngineExit.
    co_await process.stop(settle);
}

QCoro::Task<> KivTunnel::emergencyReset() {
    return stop(true);
}
