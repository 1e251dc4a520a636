/*
 * Brings a key from a dialog, the clipboard or a QR picture to the login hook. The object can be
 * destroyed or detached during a wait, so a guard made beforehand is asked again before a hook is
 * used.
 */
#include "ui/key_input.h"

#include "ui/home_page_ui.h"
#include "ui/home_texts.h"
#include "ui/task_guards.h"
#include "core/failure.h"
#include "keys/qr_decode.h"

#include <exception>

KeyInput::KeyInput(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}

QCoro::Task<> KeyInput::askForKey(QString prefill) {
    if (!m_ui)
        co_return;
    const Guard guard(*this);
    const std::optional<QString> text = co_await m_ui->askKey(prefill);
    if (text && guard.attached())
        co_await m_hooks.login(*text);
}

QCoro::Task<> KeyInput::keyFromClipboard() {
    if (!m_ui)
        co_return;
    const Guard guard(*this);
    const QString text = co_await m_ui->clipboardText();
    if (!guard.alive())
        co_return;
    // Trimmed for the test only: a text of blanks counts as empty, while " k " reaches the login
    // with its spaces.
    if (text.trimmed().isEmpty())
        m_hooks.showMessage(texts::clipboardEmpty);
    else
        co_await m_hooks.login(text);
}

QCoro::Task<> KeyInput::keyFromQr() {
    if (!m_ui)
        co_return;
    const Guard guard(*this);
    // Catches what choosing, decoding or the login hook throws, so they all end in the same
    // message.
    const std::exception_ptr failure = co_await caughtFailure(loginWithImage(guard));
    if (failure && guard.attached())
        m_hooks.showMessage(texts::qrUnreadable + failureText(failure));
}

// Needs m_ui set, which keyFromQr checks. No guard is asked before decoding because that step uses
// only the local path.
QCoro::Task<> KeyInput::loginWithImage(Guard guard) {
    const std::optional<QString> path = co_await m_ui->chooseImageFile();
    if (!path)
        co_return;
    const std::optional<QString> code = co_await QrCodeDecode::accessCodeFromFile(*path);
    if (!guard.attached())
        co_return;
    if (!code) {
        m_hooks.showMessage(texts::noKeyInPicture);
        co_return;
    }
    co_await m_hooks.login(*code);
}
