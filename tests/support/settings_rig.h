#pragma once

#include "ui/diagnostics_page_state.h"
#include "ui/settings_page_state.h"
#include "core/spawn.h"
#include "home_fakes.h"
#include "platform/preference_store.h"
#include "ui/theme/kiv_theme.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

// A settings page state on fake callbacks. Records what the page sends back and the questions it asks;
// restore, reset and the yes/no dialog wait for gates the test opens when it holds them.
class SettingsRig {
public:
    SettingsRig();
    ~SettingsRig();

    // A profile "AAAA1111" with normal servers "s1".."sN" titled "Сервер 1".. and, last, the advanced "lab".
    static KivProfile profile(int servers, std::optional<QString> label = std::nullopt);
    static RoutingDomainGroup group(const QString& id, const QString& label, const QStringList& domains,
                                    int sort = 0);
    // Always side: "Видео" (a.example, b.example) and "Работа" (c.example); never side: "Банки"
    // (bank.example).
    static RoutingState twoSides();

    void open(std::optional<KivProfile> profile, RoutingState routing,
              std::optional<QString> selectedEndpointId = std::nullopt);
    // The editors the page asked to have pushed, newest last.
    DomainGroupEditorPageState* lastEditor() const { return editors.isEmpty() ? nullptr : editors.last(); }

    QTemporaryDir dir;
    PreferenceStore prefs;
    KivThemeController theme;
    std::unique_ptr<SettingsPageState> page;

    std::vector<RoutingState> sent;
    QStringList endpointChanges;
    int keyChanges = 0;
    int restoreCalls = 0;
    int resetCalls = 0;
    RoutingState restoreResult;
    GateQueue restoreGates;
    GateQueue resetGates;
    // The yes/no dialog: every question waits for its gate when held, then gives the answer.
    GateQueue confirmGates;
    bool answer = false;
    QList<QStringList> questions;
    QList<DomainGroupEditorPageState*> editors;
    int closeRequests = 0;
    // The latency checks asked for, each with its servers; every check answers `latencies` once its gate
    // lets it, and none starts while `connecting`.
    QList<QList<LatencyTarget>> latencyChecks;
    QList<Latency> latencies;
    GateQueue latencyGates;
    bool connecting = false;
    // The start-up switches as the controller took them; a sign-in change answers `startAtLoginHolds`
    // once its gate lets it: true, the switch as asked; false, as it was.
    QList<bool> startAtLoginChanges;
    QList<bool> connectAtStartChanges;
    bool startAtLoginHolds = true;
    GateQueue startAtLoginGates;
    // The diagnostics pages asked for; each gathering answers "report N" (the Nth) once its gate lets it,
    // and every copy lands in `copied`.
    QList<QPointer<DiagnosticsPageState>> diagnosticsPages;
    int reportsGathered = 0;
    GateQueue reportGates;
    QStringList copied;
    // Failures that escaped spawned work.
    QStringList escaped;

private:
    EscapedFailureReporter m_previousReporter;
};
