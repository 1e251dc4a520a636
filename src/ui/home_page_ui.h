#pragma once

#include "model/close_action.h"
#include "model/deep_link_source.h"
#include "model/kiv_profile.h"
#include "model/routing_state.h"
#include "service/latency_probe.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class KivThemeController;

// What the settings page is opened with: copies of the controller's data and the ways back to it.
struct SettingsPageArgs {
    std::optional<KivProfile> profile;
    RoutingState routing;
    std::optional<QString> selectedEndpointId;
    KivThemeController* themeController = nullptr;
    std::function<void()> onChangeKey;
    std::function<QCoro::Task<>(RoutingState)> onRoutingChanged;
    std::function<void(QString)> onEndpointChanged;
    std::function<QCoro::Task<RoutingState>()> onRestoreFromServer;
    std::function<QCoro::Task<>()> onEmergencyReset;
    // The servers' latency check; none leaves the latencies out.
    LatencyMeasure measureLatencies;
    // Whether a connect is being attempted: the latency check waits for the next opening or refresh.
    std::function<bool()> connecting;
    // The start-up switches. Without a change callback the sign-in switch is not offered; the callback
    // answers the switch as it stands after the change, as it was when the entry could not follow.
    bool startAtLogin = false;
    std::function<QCoro::Task<bool>(bool)> onStartAtLoginChanged;
    bool connectAtStart = false;
    std::function<void(bool)> onConnectAtStartChanged;
    // Whether a lost session is brought back by itself.
    bool recoverConnection = true;
    std::function<void(bool)> onRecoverConnectionChanged;
    // The report for support and the clipboard it is copied to; without the report no diagnostics page
    // is offered.
    std::function<QCoro::Task<QString>()> diagnosticsReport;
    std::function<void(const QString&)> copyText;
};

// What the close dialog says: a title, a text, a check box and two buttons (hide, then exit as the
// primary one). Clicking beside the dialog does not close it; the box starts clear.
struct CloseDialogTexts {
    QString title;
    QString text;
    QString remember;
    QString hide;
    QString exit;
};

// The close dialog's answer: hide or exit, and whether the box was ticked when it was chosen.
struct CloseAnswer {
    CloseAction action = CloseAction::Ask;
    bool remember = false;
};

// What only a screen can give the controller. Every answer is awaited; the screens implement it, tests
// answer through a fake.
class HomePageUi {
public:
    virtual ~HomePageUi() = default;
    // The typed-key dialog: the field's text, or none when cancelled or dismissed.
    virtual QCoro::Task<std::optional<QString>> askKey(QString prefill) = 0;
    // A yes/no question; dismissing it answers no.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString yesLabel, QString noLabel) = 0;
    virtual QCoro::Task<QString> clipboardText() = 0;
    virtual void setClipboardText(const QString& text) = 0;
    // The open-file dialog for images: the chosen path, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseImageFile() = 0;
    // Completes when the settings page has been closed.
    virtual QCoro::Task<> openSettings(SettingsPageArgs args) = 0;
    virtual QCoro::Task<> showWindow() = 0;
    virtual QCoro::Task<> focusWindow() = 0;
    // The close dialog; none when it was closed without an answer (Escape).
    virtual QCoro::Task<std::optional<CloseAnswer>> askClose(CloseDialogTexts texts) = 0;
};
