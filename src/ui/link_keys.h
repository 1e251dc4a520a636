#pragma once

#include "ui/operation_guard.h"
#include "model/kiv_profile.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class CompletionLatch;
class DeepLinkSource;
class HomePageUi;
struct KeyInfo;

// How a key is named to the user: its label when it has one, else the key itself.
QString keyLabel(const QString& code, const std::optional<QString>& label);

// Keys that arrive by link, at start-up or later: a link brings the window back; the key in use
// connects, another one replaces it once the user agrees, and a first key logs in and connects.
class LinkKeys : public QObject {
    Q_OBJECT
public:
    // What the links need of the connection controller.
    struct Hooks {
        // Whether the screen still shows the controller's answers.
        std::function<bool()> attached;
        std::function<std::optional<KivProfile>()> profile;
        // Connected or connecting.
        std::function<bool()> busy;
        // Opens once start-up has ended, or the controller was detached before it did.
        CompletionLatch* startUpOver = nullptr;
        std::function<QCoro::Task<KeyInfo>(QString)> lookupKey;
        // Takes the tunnel down and forgets what belongs to the key in use; shows a failure itself.
        std::function<QCoro::Task<>()> leaveKey;
        std::function<QCoro::Task<>(QString)> login;
        std::function<QCoro::Task<>()> connect;
        std::function<void(const QString&)> showMessage;
    };

    LinkKeys(DeepLinkSource* links, Hooks hooks, QObject* parent = nullptr);

    void setUi(HomePageUi* ui) { m_ui = ui; }
    bool isAttached() const { return m_hooks.attached(); }

    // Takes the link the program was started with, then those that arrive later.
    QCoro::Task<> listen();
    // Takes no more links.
    void stopListening();
    QCoro::Task<> openLink(QUrl uri);
    // One at a time: a code arriving while another is applied is dropped.
    QCoro::Task<> applyLinkCode(QString code);
    bool applying() const { return m_applying; }

private:
    using Guard = OperationGuard<LinkKeys>;
    QCoro::Task<> handleInitialLink(Guard guard);
    QCoro::Task<> bringWindowBack(Guard guard);

    DeepLinkSource* m_links;
    Hooks m_hooks;
    HomePageUi* m_ui = nullptr;
    QMetaObject::Connection m_subscription;
    bool m_applying = false;
};
