#pragma once

#include "ui/domain_group_sides.h"
#include "ui/home_page_ui.h"
#include "ui/operation_guard.h"
#include "ui/property_announcer.h"
#include "ui/theme/kiv_theme.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class DiagnosticsPageState;
class DomainGroupEditorPageState;

// The state behind the settings page. It works on its own copy of the routing state and sends a fresh
// copy back through the page's callbacks after every routing change, so leaving the page needs no save
// step. A group's collapse alone is not sent; it travels with the next change that is.
//
// The page is attached from construction until pageClosed(); work that waits re-checks that when it
// resumes and, once detached, changes nothing the page would show.
class SettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings page is opened by the connection controller.")
    Q_PROPERTY(Theme::Preference themePreference READ themePreference NOTIFY themePreferenceChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY hasProfileChanged)
    Q_PROPERTY(QString keySubtitle READ keySubtitle NOTIFY keySubtitleChanged)
    Q_PROPERTY(bool resetting READ resetting NOTIFY resettingChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    Q_PROPERTY(ServerList serverSection READ serverSection NOTIFY serverSectionChanged)
    Q_PROPERTY(QVariantList servers READ servers NOTIFY serversChanged)
    Q_PROPERTY(bool measuringLatency READ measuringLatency NOTIFY measuringLatencyChanged)
    Q_PROPERTY(bool startAtLoginOffered READ startAtLoginOffered CONSTANT)
    Q_PROPERTY(bool startAtLogin READ startAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(bool connectAtStart READ connectAtStart NOTIFY connectAtStartChanged)
    Q_PROPERTY(bool recoverConnection READ recoverConnection NOTIFY recoverConnectionChanged)
    Q_PROPERTY(bool diagnosticsOffered READ diagnosticsOffered CONSTANT)
    Q_PROPERTY(QString resolvedServerId READ resolvedServerId NOTIFY resolvedServerIdChanged)
    Q_PROPERTY(QString resolvedServerTitle READ resolvedServerTitle NOTIFY resolvedServerTitleChanged)
    Q_PROPERTY(Routing::Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QString modeExplanation READ modeExplanation NOTIFY modeExplanationChanged)
    Q_PROPERTY(QVariantMap alwaysSide READ alwaysSide NOTIFY alwaysSideChanged)
    Q_PROPERTY(QVariantMap neverSide READ neverSide NOTIFY neverSideChanged)
    Q_PROPERTY(QString alwaysDomainText READ alwaysDomainText WRITE setAlwaysDomainText NOTIFY
                   alwaysDomainTextChanged)
    Q_PROPERTY(
        QString neverDomainText READ neverDomainText WRITE setNeverDomainText NOTIFY neverDomainTextChanged)

public:
    // How the page offers servers: a list of two or more, one plain row, or no section.
    enum class ServerList { None, Single, List };
    Q_ENUM(ServerList)

    // A modal yes/no question; dismissing it answers no.
    using Confirm =
        std::function<QCoro::Task<bool>(QString title, QString text, QString yesLabel, QString noLabel)>;

    SettingsPageState(SettingsPageArgs args, Confirm confirm, QObject* parent = nullptr);

    // What the page reads.
    Theme::Preference themePreference() const;
    bool hasProfile() const { return m_args.profile.has_value(); }
    QString keySubtitle() const;
    bool resetting() const { return m_resetting; }
    bool restoring() const { return m_restoring; }
    ServerList serverSection() const;
    // The offered servers as maps of id, title and latency (empty until measured).
    QVariantList servers() const;
    bool measuringLatency() const { return m_measuringLatency; }
    bool startAtLoginOffered() const { return bool(m_args.onStartAtLoginChanged); }
    bool startAtLogin() const { return m_startAtLogin; }
    bool connectAtStart() const { return m_connectAtStart; }
    bool recoverConnection() const { return m_recoverConnection; }
    bool diagnosticsOffered() const { return bool(m_args.diagnosticsReport); }
    QString resolvedServerId() const;
    QString resolvedServerTitle() const;
    Routing::Mode mode() const { return m_routing.mode; }
    QString modeExplanation() const;
    QVariantMap alwaysSide() const { return m_domainGroups->side(true); }
    QVariantMap neverSide() const { return m_domainGroups->side(false); }
    QString alwaysDomainText() const { return m_domainGroups->domainText(true); }
    void setAlwaysDomainText(const QString& text) { m_domainGroups->setDomainText(true, text); }
    QString neverDomainText() const { return m_domainGroups->domainText(false); }
    void setNeverDomainText(const QString& text) { m_domainGroups->setDomainText(false, text); }

    // What tests read.
    bool isAttached() const { return m_attached; }
    const RoutingState& routing() const { return m_routing; }
    const std::optional<QString>& selectedEndpointId() const { return m_selectedEndpointId; }
    const DomainGroupSides& domainGroups() const { return *m_domainGroups; }
    std::vector<KivEndpoint> offeredServers() const;
    std::optional<KivEndpoint> resolvedServer() const;

    // The user's actions, as the page starts them.
    Q_INVOKABLE void setThemePreference(Theme::Preference preference);
    Q_INVOKABLE void changeKey();
    Q_INVOKABLE void emergencyReset();
    Q_INVOKABLE void selectServer(const QString& id);
    // Measures the listed servers' latencies afresh, unless a check runs, a connect is being attempted or
    // the page lists no servers. The page does it once when it opens.
    Q_INVOKABLE void refreshLatencies();
    // The switch shows the change at once and goes back when the sign-in entry cannot follow it.
    Q_INVOKABLE void setStartAtLogin(bool on);
    Q_INVOKABLE void setConnectAtStart(bool on);
    Q_INVOKABLE void setRecoverConnection(bool on);
    // Pushes the diagnostics page, which gathers the report as it opens.
    Q_INVOKABLE void openDiagnostics();
    Q_INVOKABLE void setMode(Routing::Mode mode);
    Q_INVOKABLE void restore();
    Q_INVOKABLE void addDomain(bool always) { m_domainGroups->addDomain(always); }
    Q_INVOKABLE void setTargetGroup(bool always, const QString& id) {
        m_domainGroups->setTargetGroup(always, id);
    }
    Q_INVOKABLE void addGroup(bool always) { m_domainGroups->addGroup(always); }
    Q_INVOKABLE void editGroup(bool always, int groupIndex) { m_domainGroups->editGroup(always, groupIndex); }
    Q_INVOKABLE void toggleGroupCollapsed(bool always, int groupIndex) {
        m_domainGroups->toggleGroupCollapsed(always, groupIndex);
    }
    Q_INVOKABLE void setGroupEnabled(bool always, int groupIndex, bool enabled) {
        m_domainGroups->setGroupEnabled(always, groupIndex, enabled);
    }
    Q_INVOKABLE void setItemEnabled(bool always, int groupIndex, int itemIndex, bool enabled) {
        m_domainGroups->setItemEnabled(always, groupIndex, itemIndex, enabled);
    }
    Q_INVOKABLE void deleteItem(bool always, int groupIndex, int itemIndex) {
        m_domainGroups->deleteItem(always, groupIndex, itemIndex);
    }
    // The page has left the screen, whatever the reason.
    Q_INVOKABLE void pageClosed();

    void emit();
    QCoro::Task<> runRestore();
    QCoro::Task<> runChangeKey();
    QCoro::Task<> runEmergencyReset();
    QCoro::Task<> runLatencyCheck();
    QCoro::Task<> runStartAtLogin(bool on);

Q_SIGNALS:
    // Each emitted only when its property's value has changed.
    void themePreferenceChanged();
    void hasProfileChanged();
    void keySubtitleChanged();
    void resettingChanged();
    void restoringChanged();
    void serverSectionChanged();
    void serversChanged();
    void measuringLatencyChanged();
    void startAtLoginChanged();
    void connectAtStartChanged();
    void recoverConnectionChanged();
    void resolvedServerIdChanged();
    void resolvedServerTitleChanged();
    void modeChanged();
    void modeExplanationChanged();
    void alwaysSideChanged();
    void neverSideChanged();
    void alwaysDomainTextChanged();
    void neverDomainTextChanged();
    // A group editor page is to be pushed for this state; it stays alive until that page has closed.
    void groupEditorRequested(DomainGroupEditorPageState* editor);
    // The diagnostics page is to be pushed for this state, which the settings state deletes once that page
    // has closed.
    void diagnosticsRequested(DiagnosticsPageState* diagnostics);
    // Asks the page to leave the screen.
    void closeRequested();
    // The page has left the screen.
    void closed();

private:
    using Guard = OperationGuard<SettingsPageState>;
    void redraw() { m_announcer.announceChanges(); }

    const SettingsPageArgs m_args;
    const Confirm m_confirm;
    RoutingState m_routing;
    std::optional<QString> m_selectedEndpointId;
    bool m_restoring = false;
    bool m_resetting = false;
    bool m_measuringLatency = false;
    bool m_startAtLogin;
    bool m_connectAtStart;
    bool m_recoverConnection;
    // Each measured server's latency as the page shows it, by server id.
    QHash<QString, QString> m_latencies;
    bool m_attached = true;
    // A child, so the group editors it opens are among the page's children too; edits m_routing's groups.
    DomainGroupSides* const m_domainGroups;
    // After every field a property reads.
    PropertyAnnouncer m_announcer{*this};
};
