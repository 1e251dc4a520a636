#pragma once

#include "ui/operation_guard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class HomePageUi;

// Where a key the user brings comes from: the key dialog, the clipboard or a QR picture. What it reads
// goes to the login as it stands; what it cannot read it tells through the message bar.
class KeyInput : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QCoro::Task<>(QString)> login;
        std::function<void(const QString&)> showMessage;
        // Whether the screen still shows the controller's answers.
        std::function<bool()> attached;
    };

    explicit KeyInput(Hooks hooks, QObject* parent = nullptr);

    // Without a screen, every source does nothing.
    void setUi(HomePageUi* ui) { m_ui = ui; }
    bool isAttached() const { return m_hooks.attached(); }

    // The key dialog, its field filled with prefill.
    QCoro::Task<> askForKey(QString prefill);
    QCoro::Task<> keyFromClipboard();
    QCoro::Task<> keyFromQr();

private:
    using Guard = OperationGuard<KeyInput>;
    QCoro::Task<> loginWithImage(Guard guard);

    Hooks m_hooks;
    HomePageUi* m_ui = nullptr;
};
