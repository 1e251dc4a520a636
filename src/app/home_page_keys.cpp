// Key entry of HomePageState: the login with a key, whichever way it came, and what the links of keys
// ask of the controller.
#include "app/home_page_state.h"

#include "app/app_log.h"
#include "app/home_texts.h"
#include "app/task_guards.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "keys/access_code_parser.h"

#include <exception>

QString HomePageState::displayName() const {
    if (!_profile)
        return {};
    return keyLabel(_profile->code, _profile->label);
}

// The text is parsed before anything is dropped, so input without a key leaves the current profile
// in place. Success needs no branch of its own here, because _fetchProfile adopts the profile and
// sets the status.
QCoro::Task<> HomePageState::login(QString text) {
    const Guard guard(*this);
    const std::optional<QString> code = AccessCodeParser::tryParse(text);
    if (!code) {
        qCInfo(lcUi) << "login: the text holds no key";
        _status = texts::notAKey;
        _redraw();
        _showMessage(texts::keyShape);
        co_return;
    }
    // The field gets the parsed key, not the raw text, and askForKey passes it on as the starting
    // value after a failed login.
    _codeController = *code;
    _loggingIn = true;
    _status = texts::loggingIn;
    _profile.reset();
    _redraw();
    const std::exception_ptr failure = co_await caughtFailure(_fetchProfile(*code));
    if (!guard.attached())
        co_return;
    if (failure) {
        const QString text = failureText(failure);
        qCWarning(lcUi).noquote() << "login failed (" + failureKindName(failure) + "):" << text;
        _profile.reset();
        _status = texts::loginFailed;
        _detail = text;
        _redraw();
        _showMessage(text);
    }
    _loggingIn = false;
    _redraw();
}

QCoro::Task<> HomePageState::askForKey() {
    return m_keyInput.askForKey(_codeController);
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

// The constructor calls this from its initializer list, so the lambdas capture only this and read
// members when invoked. Of _startUpOver just the address is taken, so the hooks must not be used
// beyond the controller's life.
LinkKeys::Hooks HomePageState::linkHooks() {
    LinkKeys::Hooks hooks;
    hooks.attached = [this] { return _attached; };
    hooks.profile = [this] { return _profile; };
    // Connecting counts as busy as well, which takes in a running disconnect or reset, since both
    // show that state.
    hooks.busy = [this] { return _state == VpnUiState::connected || _state == VpnUiState::connecting; };
    hooks.startUpOver = &_startUpOver;
    hooks.lookupKey = [this](QString code) { return _api->lookupKey(std::move(code)); };
    hooks.leaveKey = [this] { return leaveKey(); };
    hooks.login = [this](QString code) { return login(std::move(code)); };
    hooks.connect = [this] { return connectVpn(); };
    hooks.showMessage = [this](const QString& text) { _showMessage(text); };
    return hooks;
}

// Ends the connection made with the old key but leaves _profile alone; a login with the next key
// resets it.
QCoro::Task<> HomePageState::leaveKey() {
    const Guard guard(*this);
    // Raised after the guard was taken, so the guard serves just for the alive() check below,
    // while attempts already running find themselves overtaken.
    ++_connectGen;
    _clearFailoverUi();
    // A failed teardown does not stop the key from being left. Its message comes last, once Idle
    // is on screen.
    const std::exception_ptr teardownFailure = co_await caughtFailure(_teardownTunnel());
    if (!guard.alive())
        co_return;
    _clearSessionTimer();
    // The engine document holds the old key's server credentials.
    _tunnel->removeDocument();
    _show(VpnUiState::idle, texts::notConnected, QString());
    m_desktop.refreshTray();
    if (teardownFailure)
        _showMessage(failureText(teardownFailure));
}
