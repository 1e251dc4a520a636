/*
 * Plays out the operations a connection controller asks for, with outcomes set by fields and
 * queues the test fills. A gated call notes itself in the journal, waits at its GateQueue and only
 * then reads the failure or answer fields, so a test can change the outcome while the call is
 * held. The journal is one list held by reference, so it must outlive the fakes. FakeHomeParts
 * makes a matching set and hands its ownership to HomePageParts.
 */
#include "home_fakes.h"

#include "core/failure.h"

#include <stdexcept>
#include <utility>

QCoro::Task<> Gate::pass() {
    co_await m_latch.wait();
    if (m_failure)
        std::rethrow_exception(m_failure);
}

QCoro::Task<> GateQueue::pass() {
    if (!hold)
        co_return;
    // The queue and this coroutine share the gate: next() gives up the queue's share, and the one
    // held here keeps the latch alive until the wait is over.
    const auto gate = std::make_shared<Gate>();
    m_gates.push_back(gate);
    co_await gate->pass();
}

// Takes the gate out of the queue as well as returning it. With calls A and B held, the first call
// returns A and the second B, even if A is still closed, and waiting() no longer counts A.
std::shared_ptr<Gate> GateQueue::next() {
    while (!m_gates.empty()) {
        std::shared_ptr<Gate> gate = m_gates.front();
        m_gates.pop_front();
        if (!gate->isOpen())
            return gate;
    }
    return nullptr;
}

int GateQueue::waiting() const {
    int count = 0;
    for (const auto& gate : m_gates)
        count += gate->isOpen() ? 0 : 1;
    return count;
}

// Clears hold first, so a call made by a step that resumes here passes at once. Gates already
// handed out by next() are out of reach and must be opened by whoever took them.
void GateQueue::release() {
    hold = false;
    while (const std::shared_ptr<Gate> gate = next())
        gate->open();
}

void FakeTunnel::releaseGates() {
    startGates.release();
    stopGates.release();
    resetGates.release();
}

void FakeTunnel::engineExits() {
    running = false;
    m_journal << QStringLiteral("engine exit");
    if (m_onEngineExit)
        m_onEngineExit();
}

// Records the call before the gate, so a test can see it while it is held. A general startFailure
// wins over one for endpoint.id, and current changes only on success, so after a failed start it
// still names the earlier endpoint.
QCoro::Task<> FakeTunnel::start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                OrderedStringSet presets) {
    m_journal << QStringLiteral("tunnel start ") + endpoint.id;
    starts.append({domains, endpoint, mode, presets});
    running = true; // the engine process exists from the launch on
    try {
        co_await startGates.pass();
        if (startFailure)
            throw StateFailure(*startFailure);
        if (startFailureOn.contains(endpoint.id))
            throw StateFailure(startFailureOn.value(endpoint.id));
    } catch (...) {
        // Reached by the scripted failures and by a gate ended with fail(); either way isRunning()
        // is false before the caller sees the exception.
        running = false;
        throw;
    }
    running = true;
    current = endpoint;
    m_journal << QStringLiteral("tunnel up ") + endpoint.id;
}

// With a running tunnel the journal reads restart, stop unsettled, start; otherwise the stop is
// absent. A stop that throws ends the restart before any start is recorded.
QCoro::Task<> FakeTunnel::restartOnce(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                      OrderedStringSet presets) {
    m_journal << QStringLiteral("tunnel restart");
    if (running)
        co_await stop(false);
    co_await start(std::move(domains), std::move(endpoint), mode, std::move(presets));
}

// A probe counts even when no engine runs. With current.id "s2" and "s2" in silentServers the
// answer is false although the engine is up.
QCoro::Task<bool> FakeTunnel::probeHealth(HealthProbe) {
    ++probes;
    co_return running && !silentServers.contains(current.id);
}

QCoro::Task<> FakeTunnel::stop(bool settle) {
    m_journal << (settle ? QStringLiteral("tunnel stop") : QStringLiteral("tunnel stop unsettled"));
    co_await stopGates.pass();
    // Thrown before the flag is cleared, so after a failed stop the tunnel still counts as
    // running.
    if (stopFailure)
        throw StateFailure(*stopFailure);
    running = false;
}

QCoro::Task<> FakeTunnel::emergencyReset() {
    m_journal << QStringLiteral("tunnel reset");
    co_await resetGates.pass();
    if (resetFailure)
        throw StateFailure(*resetFailure);
    running = false;
}

void FakeTunnel::endEngineNow() {
    // Only an engine that was still held leaves a trace: the end of every run asks.
    if (!running)
        return;
    m_journal << QStringLiteral("tunnel killed");
    running = false;
}

void FakeTunnel::removeDocument() {
    m_journal << QStringLiteral("tunnel document removed");
}

QCoro::Task<KivProfile> FakeService::fetchProfile(QString code, QString deviceId) {
    m_journal << QStringLiteral("fetch ") + code;
    fetches.append({code, deviceId});
    co_await fetchGates.pass();
    // Tested before the key, so an unreachable service hides an unknown key; the two cases throw
    // different exception types.
    if (down)
        throw std::runtime_error(down->toStdString());
    if (!profiles.contains(code))
        throw ServiceFailure(QStringLiteral("Ключ не найден"));
    co_return profiles.value(code);
}

QCoro::Task<KeyInfo> FakeService::lookupKey(QString code) {
    m_journal << QStringLiteral("lookup ") + code;
    if (down)
        throw std::runtime_error(down->toStdString());
    if (!keys.contains(code))
        throw ServiceFailure(QStringLiteral("Ключ не найден"));
    co_return keys.value(code);
}

void FakePresence::start(const QString& code, const QString&) {
    m_journal << QStringLiteral("presence start ") + code;
}

QCoro::Task<> FakePresence::stop(bool finalReport) {
    m_journal << (finalReport ? QStringLiteral("presence stop final") : QStringLiteral("presence stop"));
    co_return;
}

void FakePresence::dispose() {
    m_journal << QStringLiteral("presence dispose");
}

QCoro::Task<> FakeTray::init() {
    m_journal << QStringLiteral("tray init");
    co_return;
}

QCoro::Task<> FakeTray::refreshMenu(bool force) {
    m_journal << (force ? QStringLiteral("tray sync") : QStringLiteral("tray refresh"));
    if (force && syncFailure)
        throw std::runtime_error(syncFailure->toStdString());
    co_return;
}

QCoro::Task<> FakeTray::destroy() {
    m_journal << QStringLiteral("tray destroy");
    co_return;
}

QCoro::Task<std::optional<QString>> FakeHomeUi::askKey(QString prefill) {
    m_journal << QStringLiteral("ask key");
    keyPrefills << prefill;
    if (keyAnswers.empty())
        co_return std::nullopt;
    // Copied before the pop destroys the element. A queued value may itself be empty, which
    // scripts a dismissal between two real answers.
    const std::optional<QString> answer = keyAnswers.front();
    keyAnswers.pop_front();
    co_return answer;
}

QCoro::Task<bool> FakeHomeUi::confirm(QString title, QString text, QString yesLabel, QString noLabel) {
    m_journal << QStringLiteral("confirm ") + title;
    confirms.append({title, text, yesLabel, noLabel});
    // Answers are looked up after the gate, so one can be queued while the dialog is held open.
    co_await confirmGates.pass();
    if (confirmAnswers.empty())
        co_return false;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    co_return answer;
}

QCoro::Task<QString> FakeHomeUi::clipboardText() {
    // QCoro moves from a non-const lvalue it returns; the fake keeps its text for the next paste.
    co_return std::as_const(clipboard);
}

QCoro::Task<std::optional<QString>> FakeHomeUi::chooseImageFile() {
    if (imageAnswers.empty())
        co_return std::nullopt;
    const std::optional<QString> answer = imageAnswers.front();
    imageAnswers.pop_front();
    co_return answer;
}

QCoro::Task<> FakeHomeUi::openSettings(SettingsPageArgs args) {
    m_journal << QStringLiteral("settings open");
    settings = std::move(args);
    // The local share keeps this page's gate alive even if a later call replaces settingsOpen.
    const auto open = std::make_shared<Gate>();
    settingsOpen = open;
    co_await open->pass();
    m_journal << QStringLiteral("settings closed");
}

QCoro::Task<> FakeHomeUi::showWindow() {
    m_journal << QStringLiteral("window show");
    co_return;
}

QCoro::Task<> FakeHomeUi::focusWindow() {
    m_journal << QStringLiteral("window focus");
    co_return;
}

QCoro::Task<std::optional<CloseAnswer>> FakeHomeUi::askClose(CloseDialogTexts texts) {
    m_journal << QStringLiteral("close dialog");
    closeTexts = std::move(texts);
    ++closeDialogs;
    co_await closeGates.pass();
    if (closeAnswers.empty())
        co_return std::nullopt;
    const std::optional<CloseAnswer> answer = closeAnswers.front();
    closeAnswers.pop_front();
    co_return answer;
}

QCoro::Task<std::optional<QUrl>> FakeDeepLinks::initialLink() {
    co_return std::as_const(startLink);
}

QCoro::Task<std::optional<QString>> FakeAutostart::registeredProgram() {
    co_return std::as_const(registered);
}

QCoro::Task<> FakeAutostart::write(QString programPath) {
    m_journal << QStringLiteral("autostart write ") + programPath;
    if (failure)
        throw StateFailure(*failure);
    registered = programPath;
    co_return;
}

QCoro::Task<> FakeAutostart::remove() {
    m_journal << QStringLiteral("autostart remove");
    if (failure)
        throw StateFailure(*failure);
    registered.reset();
    co_return;
}

// The raw pointers are for the test's use; parts takes ownership through reset(), so they must not
// be deleted.
FakeHomeParts::FakeHomeParts(QStringList& journal)
    : tunnel(new FakeTunnel(journal)), service(new FakeService(journal)), presence(new FakePresence(journal)),
      secrets(new MemorySecretStore), autostart(new FakeAutostart(journal)) {
    parts.tunnel.reset(tunnel);
    parts.api.reset(service);
    parts.presence.reset(presence);
    parts.secrets.reset(secrets);
    parts.autostart.reset(autostart);
    parts.programPath = QStringLiteral("/opt/kiv/kiv");
    // Servers answer in 34, 61, 88 ... ms, except every third, which does not answer.
    parts.measureLatencies = [](QList<LatencyTarget> targets) -> QCoro::Task<QList<Latency>> {
        QList<Latency> measured;
        // Indexes 2, 5, 8 and so on get an empty Latency, the others 34 + 27 * i: five targets
        // give 34, 61, none, 115 and 142 ms.
        for (qsizetype i = 0; i < targets.size(); ++i)
            measured.append(i % 3 == 2 ? Latency() : Latency(std::chrono::milliseconds(34 + 27 * i)));
        co_return measured;
    };
}
