/*
 * Puts a SettingsPageState on callbacks that record what the page asks for and answer from fields
 * the test sets. The static helpers make profiles and routing to pass to open(), which wires the
 * callbacks and the page's signals to the rig. The slow callbacks are coroutines that note the
 * call, wait at a gate and then answer. Failures that escape spawned work are collected from
 * construction until the destructor puts the earlier reporter back.
 */
#include "settings_rig.h"

#include "ui/domain_group_editor_state.h"
#include "core/spawn.h"

SettingsRig::SettingsRig() : prefs(dir.filePath(QStringLiteral("prefs.json"))), theme(prefs) {
    theme.load();
    m_previousReporter = setEscapedFailureReporter([this](const QString& what, const QString& failure) {
        escaped << what + QStringLiteral(": ") + failure;
    });
}

SettingsRig::~SettingsRig() {
    // The page goes while this rig's reporter is still in place, so a failure during its teardown
    // still lands in `escaped`. The earlier reporter must come back before the rig is gone,
    // because the current one captures `this`.
    page.reset();
    setEscapedFailureReporter(m_previousReporter);
}

KivProfile SettingsRig::profile(int servers, std::optional<QString> label) {
    KivProfile result;
    result.code = QStringLiteral("AAAA1111");
    result.label = std::move(label);
    // With 2 servers the endpoints are s1, s2 and lab; with 0 there are none at all, not even lab.
    for (int i = 1; i <= servers; ++i) {
        KivEndpoint endpoint;
        endpoint.id = QStringLiteral("s%1").arg(i);
        endpoint.title = QStringLiteral("Сервер %1").arg(i);
        result.endpoints.push_back(endpoint);
    }
    if (servers > 0) {
        KivEndpoint lab;
        lab.id = QStringLiteral("lab");
        lab.title = QStringLiteral("Лаборатория");
        lab.advanced = true;
        result.endpoints.push_back(lab);
    }
    return result;
}

RoutingDomainGroup SettingsRig::group(const QString& id, const QString& label, const QStringList& domains,
                                      int sort) {
    RoutingDomainGroup result{id, label, true, false, sort, {}};
    for (const QString& domain : domains)
        result.domains.push_back({domain, QStringLiteral("custom"), true});
    return result;
}

RoutingState SettingsRig::twoSides() {
    RoutingState state;
    state.alwaysDomainGroups = {group("g1", QStringLiteral("Видео"), {"a.example", "b.example"}, 5),
                                group("g2", QStringLiteral("Работа"), {"c.example"}, 40)};
    state.neverDomainGroups = {group("n1", QStringLiteral("Банки"), {"bank.example"}, 10)};
    return state;
}

void SettingsRig::open(std::optional<KivProfile> profile, RoutingState routing,
                       std::optional<QString> selectedEndpointId) {
    SettingsPageArgs args;
    args.profile = std::move(profile);
    args.routing = std::move(routing);
    args.selectedEndpointId = std::move(selectedEndpointId);
    args.themeController = &theme;
    args.onChangeKey = [this] { ++keyChanges; };
    args.onRoutingChanged = [this](RoutingState state) -> QCoro::Task<> {
        sent.push_back(std::move(state));
        co_return;
    };
    args.onEndpointChanged = [this](QString id) { endpointChanges << id; };
    args.onRestoreFromServer = [this]() -> QCoro::Task<RoutingState> {
        // Counted before the gate, so a test can see that the restore was asked for while it is
        // still held.
        ++restoreCalls;
        co_await restoreGates.pass();
        // QCoro moves from a non-const lvalue it returns; every restore answers the same.
        co_return restoreResult.copy();
    };
    args.onEmergencyReset = [this]() -> QCoro::Task<> {
        ++resetCalls;
        co_await resetGates.pass();
    };
    args.measureLatencies = [this](QList<LatencyTarget> targets) -> QCoro::Task<QList<Latency>> {
        latencyChecks << targets;
        co_await latencyGates.pass();
        // as_const makes this a copy; `latencies` stays filled for the next check.
        co_return QList<Latency>(std::as_const(latencies));
    };
    args.connecting = [this] { return connecting; };
    args.onStartAtLoginChanged = [this](bool on) -> QCoro::Task<bool> {
        startAtLoginChanges << on;
        co_await startAtLoginGates.pass();
        // Read after the gate, so a test may still change the outcome while the switch waits. When
        // it does not hold, a request for true answers false.
        co_return startAtLoginHolds ? on : !on;
    };
    args.onConnectAtStartChanged = [this](bool on) { connectAtStartChanges << on; };
    args.diagnosticsReport = [this]() -> QCoro::Task<QString> {
        ++reportsGathered;
        co_await reportGates.pass();
        co_return QStringLiteral("report %1").arg(reportsGathered);
    };
    args.copyText = [this](const QString& text) { copied << text; };
    auto confirm = [this](QString title, QString text, QString yesLabel,
                          QString noLabel) -> QCoro::Task<bool> {
        questions << QStringList{title, text, yesLabel, noLabel};
        co_await confirmGates.pass();
        // Also read after the gate: a test can look at the recorded question first and then set
        // the answer.
        co_return answer;
    };
    // Opening again replaces the page, but the counters and lists keep what earlier pages
    // recorded.
    page = std::make_unique<SettingsPageState>(std::move(args), std::move(confirm));
    // The page is also the context of these connections, so they end with it.
    QObject::connect(page.get(), &SettingsPageState::groupEditorRequested, page.get(),
                     [this](DomainGroupEditorPageState* editor) { editors << editor; });
    QObject::connect(page.get(), &SettingsPageState::diagnosticsRequested, page.get(),
                     [this](DiagnosticsPageState* diagnostics) { diagnosticsPages << diagnostics; });
    QObject::connect(page.get(), &SettingsPageState::closeRequested, page.get(), [this] { ++closeRequests; });
}
