#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <optional>

// Links of the kiv scheme: the one that started the program and those that arrive later.
class DeepLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<std::optional<QUrl>> initialLink() = 0;
    // Stops taking links, so that they reach the next client to start.
    virtual void release() {}
    // Another start has asked this client to exit: kept for whoever starts listening only later.
    bool exitWasRequested() const { return m_exitRequested; }

Q_SIGNALS:
    void linkArrived(const QUrl& link);
    // Another start of the program asked this client to exit.
    void exitRequested();

protected:
    void requestExit() {
        m_exitRequested = true;
        Q_EMIT exitRequested();
    }

private:
    bool m_exitRequested = false;
};
