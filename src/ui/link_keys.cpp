/*
 * Turns links into a login and a connection. listen() finishes the start-up link before it
 * subscribes to later ones; both go through openLink(), which raises the window and extracts a
 * key, and applyLinkCode(), which compares it with the profile in use. The steps are coroutines,
 * so a guard is asked after waits before members are used again. The flag m_applying keeps two
 * keys from being applied at the same time.
 */
#include "ui/link_keys.h"

#include "service/kiv_api.h"
#include "ui/interface_log.h"
#include "ui/home_page_ui.h"
#include "ui/home_texts.h"
#include "ui/task_guards.h"
#include "core/completion_latch.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "keys/access_code_parser.h"
#include "model/deep_link_source.h"

// A label of blanks counts as none: "  Home " gives "Home", while "   " gives the key.
QString keyLabel(const QString& code, const std::optional<QString>& label) {
    if (label) {
        QString trimmed = label->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return code;
}

LinkKeys::LinkKeys(DeepLinkSource* links, Hooks hooks, QObject* parent)
    : QObject(parent), m_links(links), m_hooks(std::move(hooks)) {}

QCoro::Task<> LinkKeys::listen() {
    if (!m_links)
        co_return;
    const Guard guard(*this);
    // An unreadable start-up link is ignored.
    co_await ignoringFailure(handleInitialLink(guard));
    if (!guard.attached())
        co_return;
    // A second call of listen() replaces the earlier subscription; with both in place one link
    // would be opened twice.
    disconnect(m_subscription);
    m_subscription = connect(m_links, &DeepLinkSource::linkArrived, this, [this](const QUrl& link) {
        spawn(openLink(link), QStringLiteral("deep link"));
    });
}

// Ends the subscription only; a link already being opened runs on.
void LinkKeys::stopListening() {
    if (m_links)
        disconnect(m_links, nullptr, this, nullptr);
}

QCoro::Task<> LinkKeys::handleInitialLink(Guard guard) {
    const std::optional<QUrl> link = co_await m_links->initialLink();
    if (guard.alive() && link)
        co_await openLink(*link);
}

QCoro::Task<> LinkKeys::openLink(QUrl uri) {
    const Guard guard(*this);
    // A link arriving while the window is hidden in the tray brings it back.
    if (m_ui)
        co_await ignoringFailure(bringWindowBack(guard));
    if (!guard.alive())
        co_return;
    std::optional<QString> code = AccessCodeParser::fromUri(uri);
    // The whole link text is tried as a key only when the URI form yields none.
    if (!code)
        code = AccessCodeParser::tryParse(uri.toString());
    // The scheme only: the rest of the link is the key.
    qCInfo(lcUi).noquote() << "link received:" << uri.scheme()
                           << (code ? "holds a key" : "holds no key; ignored");
    if (code)
        co_await applyLinkCode(*code);
}

QCoro::Task<> LinkKeys::bringWindowBack(Guard guard) {
    co_await m_ui->showWindow();
    // The screen may have been taken away during the wait, so m_ui is tested again.
    if (guard.alive() && m_ui)
        co_await m_ui->focusWindow();
}

QCoro::Task<> LinkKeys::applyLinkCode(QString code) {
    if (!isAttached() || m_applying)
        co_return;
    const Guard guard(*this);
    m_applying = true;
    // Cleared at every way out, a failure included.
    struct ClearFlag {
        // The flag is a member reached by reference, so it may be written only while its owner
        // still exists.
        Guard guard;
        bool& applying;
        ~ClearFlag() {
            if (guard.alive())
                applying = false;
        }
    } clearFlag{guard, m_applying};

    // Before start-up ends, the profile read below might not be settled yet.
    co_await m_hooks.startUpOver->wait();
    if (!guard.attached())
        co_return;
    const std::optional<KivProfile> current = m_hooks.profile();
    if (current && current->code == code) {
        qCInfo(lcUi) << "link key: the key in use";
        // Spawned, not awaited: the flag clears without waiting for the connection, unlike at the
        // end of this method.
        if (!m_hooks.busy())
            spawn(m_hooks.connect(), QStringLiteral("connect"));
        co_return;
    }
    // With key A in use and a link for B, B is looked up, the user is asked, A is left, then B
    // logs in and connects. Without a profile the login comes at once.
    if (current) {
        KeyInfo info;
        try {
            // Looked up before anything is given up: a failed lookup or a refusal leaves the key
            // in use as it was.
            info = co_await m_hooks.lookupKey(code);
        } catch (...) {
            qCWarning(lcUi).noquote()
                << "link key: lookup failed (" + failureKindName(std::current_exception()) + ")";
            if (guard.attached())
                m_hooks.showMessage(texts::linkKeyFailed + failureText(std::current_exception()));
            co_return;
        }
        if (!guard.attached() || !m_ui)
            co_return;
        const QString newLabel = keyLabel(info.code, info.label);
        const QString oldLabel = keyLabel(current->code, current->label);
        const QString question = texts::changeKeyQuestion(oldLabel, newLabel);
        const bool yes =
            co_await m_ui->confirm(texts::changeKeyTitle, question, texts::change, texts::cancel);
        qCInfo(lcUi) << "link key: a different key," << (yes ? "taken" : "declined");
        if (!yes || !guard.attached())
            co_return;
        co_await m_hooks.leaveKey();
        if (!guard.alive())
            co_return;
    }
    co_await m_hooks.login(code);
    // A login can end without a profile, and then there is nothing to connect.
    if (!guard.attached() || !m_hooks.profile())
        co_return;
    if (!m_hooks.busy())
        co_await m_hooks.connect();
}
