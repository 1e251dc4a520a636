// Key entry and deep links of HomePageState: the typed key, the clipboard, a QR image, the login with a
// key and keys that arrive by link.
#include "app/home_page_state.h"

#include "app/app_log.h"
#include "app/home_texts.h"
#include "app/task_guards.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "keys/access_code_parser.h"
#include "keys/qr_decode.h"

#include <exception>

QString HomePageState::displayName() const {
    if (!_profile)
        return {};
    return _labelOf(_profile->code, _profile->label);
}

QString HomePageState::_labelOf(const QString& code, const std::optional<QString>& label) {
    if (label) {
        const QString trimmed = label->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return code;
}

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
    if (!_ui)
        co_return;
    const Guard guard(*this);
    const std::optional<QString> text = co_await _ui->askKey(_codeController);
    if (text && guard.attached())
        co_await login(*text);
}

QCoro::Task<> HomePageState::keyFromClipboard() {
    if (!_ui)
        co_return;
    const Guard guard(*this);
    const QString text = co_await _ui->clipboardText();
    if (!guard.alive())
        co_return;
    if (text.trimmed().isEmpty())
        _showMessage(texts::clipboardEmpty);
    else
        co_await login(text);
}

QCoro::Task<> HomePageState::keyFromQr() {
    if (!_ui)
        co_return;
    const Guard guard(*this);
    const std::exception_ptr failure = co_await caughtFailure(_loginWithImage(guard));
    if (failure && guard.attached())
        _showMessage(texts::qrUnreadable + failureText(failure));
}

QCoro::Task<> HomePageState::_loginWithImage(Guard guard) {
    const std::optional<QString> path = co_await _ui->chooseImageFile();
    if (!path)
        co_return;
    const std::optional<QString> code = co_await QrCodeDecode::accessCodeFromFile(*path);
    if (!guard.attached())
        co_return;
    if (!code) {
        _showMessage(texts::noKeyInPicture);
        co_return;
    }
    co_await login(*code);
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

QCoro::Task<> HomePageState::_initDeeplinks() {
    if (!_links)
        co_return;
    const Guard guard(*this);
    // An unreadable start-up link is ignored.
    co_await ignoringFailure(_handleInitialLink(guard));
    if (!guard.attached())
        co_return;
    disconnect(_linkSubscription);
    _linkSubscription = connect(_links, &DeepLinkSource::linkArrived, this, [this](const QUrl& link) {
        spawn(openLink(link), QStringLiteral("deep link"));
    });
}

QCoro::Task<> HomePageState::_handleInitialLink(Guard guard) {
    const std::optional<QUrl> link = co_await _links->initialLink();
    if (guard.alive() && link)
        co_await openLink(*link);
}

QCoro::Task<> HomePageState::openLink(QUrl uri) {
    const Guard guard(*this);
    // A link arriving while the window is hidden in the tray brings it back.
    if (_ui)
        co_await ignoringFailure(_bringWindowBack(guard));
    if (!guard.alive())
        co_return;
    std::optional<QString> code = AccessCodeParser::fromUri(uri);
    if (!code)
        code = AccessCodeParser::tryParse(uri.toString());
    // The scheme only: the rest of the link is the key.
    qCInfo(lcUi).noquote() << "link received:" << uri.scheme()
                           << (code ? "holds a key" : "holds no key; ignored");
    if (code)
        co_await applyLinkCode(*code);
}

QCoro::Task<> HomePageState::_bringWindowBack(Guard guard) {
    co_await _ui->showWindow();
    if (guard.alive() && _ui)
        co_await _ui->focusWindow();
}

QCoro::Task<> HomePageState::applyLinkCode(QString code) {
    if (!_attached || _applyingLink)
        co_return;
    const Guard guard(*this);
    _applyingLink = true;
    // Cleared at every way out, a failure included.
    struct ClearFlag {
        Guard guard;
        HomePageState& home;
        ~ClearFlag() {
            if (guard.alive())
                home._applyingLink = false;
        }
    } clearFlag{guard, *this};

    co_await _startUpOver.wait();
    if (!guard.attached())
        co_return;
    const auto busy = [this] { return _state == VpnUiState::connected || _state == VpnUiState::connecting; };
    if (_profile && _profile->code == code) {
        qCInfo(lcUi) << "link key: the key in use";
        if (!busy())
            spawn(connectVpn(), QStringLiteral("connect"));
        co_return;
    }
    if (_profile) {
        const KivProfile current = *_profile;
        KeyInfo info;
        try {
            info = co_await _api->lookupKey(code);
        } catch (...) {
            qCWarning(lcUi).noquote()
                << "link key: lookup failed (" + failureKindName(std::current_exception()) + ")";
            if (guard.attached())
                _showMessage(texts::linkKeyFailed + failureText(std::current_exception()));
            co_return;
        }
        if (!guard.attached() || !_ui)
            co_return;
        const QString newLabel = _labelOf(info.code, info.label);
        const QString oldLabel = _labelOf(current.code, current.label);
        const QString question = texts::changeKeyQuestion(oldLabel, newLabel);
        const bool yes = co_await _ui->confirm(texts::changeKeyTitle, question, texts::change, texts::cancel);
        qCInfo(lcUi) << "link key: a different key," << (yes ? "taken" : "declined");
        if (!yes || !guard.attached())
            co_return;
        ++_connectGen;
        _clearFailoverUi();
        const std::exception_ptr teardownFailure = co_await caughtFailure(_teardownTunnel());
        if (!guard.alive())
            co_return;
        _clearSessionTimer();
        // The engine document holds the old key's server credentials.
        _tunnel->removeDocument();
        _show(VpnUiState::idle, texts::notConnected, QString());
        _refreshTray();
        if (teardownFailure)
            _showMessage(failureText(teardownFailure));
    }
    co_await login(code);
    if (!guard.attached() || !_profile)
        co_return;
    if (!busy())
        co_await connectVpn();
}
