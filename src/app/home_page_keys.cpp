// Key entry and deep links of HomePageState: the typed key, the clipboard, a QR image, the login with a
// key and keys that arrive by link.
#include "app/home_page_state.h"

#include "app/home_texts.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "keys/access_code_parser.h"
#include "keys/qr_decode.h"

#include <QCoroTimer>

#include <exception>

QString HomePageState::_displayName() const {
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

QCoro::Task<> HomePageState::_onLogin(QString text) {
    const QPointer<HomePageState> self(this);
    const std::optional<QString> code = AccessCodeParser::tryParse(text);
    if (!code) {
        _status = texts::notAKey;
        _redraw();
        _showMessage(QStringLiteral("Нужен 8-символьный ключ (как в QR из админки)"));
        co_return;
    }
    _codeController = *code;
    _loggingIn = true;
    _status = QStringLiteral("Вход…");
    _profile.reset();
    _redraw();
    std::exception_ptr failure;
    try {
        co_await _fetchProfile(*code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !_attached)
        co_return;
    if (failure) {
        const QString text = failureText(failure);
        _profile.reset();
        _status = QStringLiteral("Ошибка входа");
        _detail = text;
        _redraw();
        _showMessage(text);
    }
    _loggingIn = false;
    _redraw();
}

QCoro::Task<> HomePageState::_addKeyManual() {
    if (!_ui)
        co_return;
    const QPointer<HomePageState> self(this);
    const std::optional<QString> text = co_await _ui->askKey(_codeController);
    if (text && self && _attached)
        co_await _onLogin(*text);
}

QCoro::Task<> HomePageState::_addKeyFromClipboard() {
    if (!_ui)
        co_return;
    const QPointer<HomePageState> self(this);
    const QString text = co_await _ui->clipboardText();
    if (!self)
        co_return;
    if (text.trimmed().isEmpty())
        _showMessage(QStringLiteral("Буфер обмена пуст"));
    else
        co_await _onLogin(text);
}

QCoro::Task<> HomePageState::_addKeyViaQr() {
    co_await _addKeyFromImage();
}

QCoro::Task<> HomePageState::_addKeyFromImage() {
    if (!_ui)
        co_return;
    const QPointer<HomePageState> self(this);
    std::exception_ptr failure;
    try {
        const std::optional<QString> path = co_await _ui->chooseImageFile();
        if (!path)
            co_return;
        const std::optional<QString> code = co_await QrCodeDecode::accessCodeFromFile(*path);
        if (!self || !_attached)
            co_return;
        if (!code) {
            _showMessage(QStringLiteral("В изображении не найден ключ Kiv"));
            co_return;
        }
        co_await _onLogin(*code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && _attached)
        _showMessage(QStringLiteral("Не удалось прочитать QR: ") + failureText(failure));
}

void HomePageState::addKeyManual() {
    spawn(_addKeyManual(), QStringLiteral("typed key"));
}

void HomePageState::addKeyFromClipboard() {
    spawn(_addKeyFromClipboard(), QStringLiteral("pasted key"));
}

void HomePageState::addKeyViaQr() {
    spawn(_addKeyViaQr(), QStringLiteral("QR key"));
}

QCoro::Task<> HomePageState::_initDeeplinks() {
    if (!_links)
        co_return;
    const QPointer<HomePageState> self(this);
    try {
        const std::optional<QUrl> link = co_await _links->initialLink();
        if (self && link)
            co_await _handleIncomingUri(*link);
    } catch (...) {
        // An unreadable start-up link is ignored.
    }
    if (!self || !_attached)
        co_return;
    disconnect(_linkSubscription);
    _linkSubscription = connect(_links, &DeepLinkSource::linkArrived, this, [this](const QUrl& link) {
        spawn(_handleIncomingUri(link), QStringLiteral("deep link"));
    });
}

QCoro::Task<> HomePageState::_handleIncomingUri(QUrl uri) {
    const QPointer<HomePageState> self(this);
    // A link arriving while the window is hidden in the tray brings it back.
    if (_ui) {
        try {
            co_await _ui->showWindow();
            if (self && _ui)
                co_await _ui->focusWindow();
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    std::optional<QString> code = AccessCodeParser::fromUri(uri);
    if (!code)
        code = AccessCodeParser::tryParse(uri.toString());
    if (code)
        co_await _applyDeeplinkCode(*code);
}

QCoro::Task<> HomePageState::_applyDeeplinkCode(QString code) {
    if (!_attached || _applyingLink)
        co_return;
    const QPointer<HomePageState> self(this);
    _applyingLink = true;
    // Cleared at every way out, a failure included.
    struct ClearFlag {
        QPointer<HomePageState> self;
        ~ClearFlag() {
            if (self)
                self->_applyingLink = false;
        }
    } clearFlag{self};

    while (_booting && _attached) {
        co_await QCoro::sleepFor(_timing.bootPoll);
        if (!self)
            co_return;
    }
    if (!_attached)
        co_return;
    const auto busy = [this] { return _state == VpnUiState::connected || _state == VpnUiState::connecting; };
    if (_profile && _profile->code == code) {
        if (!busy())
            spawn(_connect(), QStringLiteral("connect"));
        co_return;
    }
    if (_profile) {
        const KivProfile current = *_profile;
        KeyInfo info;
        try {
            info = co_await _api->lookupKey(code);
        } catch (...) {
            if (self && _attached)
                _showMessage(QStringLiteral("Ключ из ссылки: ") + failureText(std::current_exception()));
            co_return;
        }
        if (!self || !_attached || !_ui)
            co_return;
        const QString newLabel = _labelOf(info.code, info.label);
        const QString oldLabel = _labelOf(current.code, current.label);
        const QString question = QStringLiteral("Сменить ключ «") + oldLabel + QStringLiteral("» на «") +
                                 newLabel + QStringLiteral("»?");
        const QString title = QStringLiteral("Сменить ключ?");
        const QString yesLabel = QStringLiteral("Сменить");
        const QString noLabel = QStringLiteral("Отмена");
        const bool yes = co_await _ui->confirm(title, question, yesLabel, noLabel);
        if (!yes || !self || !_attached)
            co_return;
        ++_connectGen;
        _clearFailoverUi();
        std::exception_ptr teardownFailure;
        try {
            co_await _teardownTunnel();
        } catch (...) {
            teardownFailure = std::current_exception();
        }
        if (!self)
            co_return;
        _clearSessionTimer();
        // The engine document holds the old key's server credentials.
        _tunnel->removeDocument();
        _show(VpnUiState::idle, texts::notConnected, QString());
        _refreshTray();
        if (teardownFailure)
            _showMessage(failureText(teardownFailure));
    }
    co_await _onLogin(code);
    if (!self || !_attached || !_profile)
        co_return;
    if (!busy())
        co_await _connect();
}
