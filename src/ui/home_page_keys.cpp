// Key entry of HomePageState: the login with a key, whichever way it came, and what the links of keys
// ask of the controller.
#include "ui/home_page_state.h"

#include "ui/interface_log.h"
#include "ui/home_texts.h"
#include "ui/task_guards.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "keys/access_code_parser.h"

#include <exception>

// Empty without a profile. With one, the label is made from the profile's own code, not from the
// key field's text, which can differ from it during a login.
QString HomePageState::displayName() const {
    if (!m_profile)
        return {};
    return keyLabel(m_profile->code, m_profile->label);
}

// Parses first, so text that holds no key leaves the key text and the profile as they were and
// changes only the status line. With a key, fetchProfile() writes the profile, status and detail
// itself on success, which is why only the failure is written out below.
QCoro::Task<> HomePageState::login(QString text) {
    const Guard guard(*this);
    const std::optional<QString> code = AccessCodeParser::tryParse(text);
    if (!code) {
        qCInfo(lcUi) << "login: the text holds no key";
        m_line.status = texts::notAKey;
        m_line.loginError = true;
        redraw();
        showMessage(texts::keyShape);
        co_return;
    }
    m_keyText = *code;
    // While this is set, onPowerPressed() ignores presses, so no connect starts in the middle of a
    // login.
    m_loggingIn = true;
    m_line.status = texts::loggingIn;
    m_line.loginError = false;
    m_profile.reset();
    redraw();
    // The failure is caught here so that it can be shown and the logging-in state still ends
    // below.
    const std::exception_ptr failure = co_await caughtFailure(fetchProfile(*code));
    if (!guard.attached())
        co_return;
    if (failure) {
        const QString text = failureText(failure);
        qCWarning(lcUi).noquote() << "login failed (" + failureKindName(failure) + "):" << text;
        m_profile.reset();
        m_line.status = texts::loginFailed;
        m_line.detail = text;
        m_line.loginError = true;
        redraw();
        showMessage(text);
    }
    m_loggingIn = false;
    redraw();
}

QCoro::Task<> HomePageState::askForKey() {
    return m_keyInput.askForKey(m_keyText);
}

void HomePageState::addKeyManual() {
    spawn(askForKey(), QStringLiteral("typed key"));
}

void HomePageState::addKeyFromClipboard() {
    spawn(keyFromClipboard(), QStringLiteral("pasted key"));
}

void HomePageState::addKeyViaQr() {
    spawn(keyFromQr(), QStringLiteral("QR key"));
}

// The lambdas read the members when they are called, so a key, profile or state that changes after
// construction is seen as it then is.
LinkKeys::Hooks HomePageState::linkHooks() {
    LinkKeys::Hooks hooks;
    hooks.attached = [this] { return m_attached; };
    hooks.profile = [this] { return m_profile; };
    // Connecting counts as busy too; Idle and Failed do not.
    hooks.busy = [this] { return state() == VpnUiState::Connected || state() == VpnUiState::Connecting; };
    hooks.startUpOver = &m_startUpOver;
    hooks.lookupKey = [this](QString code) { return m_api->lookupKey(std::move(code)); };
    hooks.leaveKey = [this] { return leaveKey(); };
    hooks.login = [this](QString code) { return login(std::move(code)); };
    hooks.connect = [this] { return connectVpn(); };
    hooks.showMessage = [this](const QString& text) { showMessage(text); };
    return hooks;
}

// Unlike removeKey(), this leaves the stored key, the key text and the profile in place. The
// teardown's failure comes back as a value, so the screen and the tray turn idle first and the
// message follows.
QCoro::Task<> HomePageState::leaveKey() {
    const Guard guard(*this);
    const std::optional<QString> teardownFailure = co_await m_connection.endForKeyChange();
    if (!guard.alive())
        co_return;
    show(VpnUiState::Idle, texts::notConnected, QString());
    m_desktop.refreshTray();
    if (teardownFailure)
        showMessage(*teardownFailure);
}
