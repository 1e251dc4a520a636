#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QNetworkReply;

// How long a service call may take to reach the service and how long its answer may stall, and how large
// the answer may grow. A black-holed connection, common on the networks the client is used on, would
// otherwise leave a call waiting for ever.
struct ServiceLimits {
    // From the start of the call until the request has been sent (connection and TLS included).
    std::chrono::milliseconds connect{15000};
    // After that, the longest spell without a byte of the answer.
    std::chrono::milliseconds idle{20000};
    qint64 answerBytes = qint64{4} * 1024 * 1024;
};

// Watches one reply and aborts it when it breaks a limit; breach() then says which, as the text the user
// is shown. Lives as a child of the reply.
class ReplyLimits : public QObject {
public:
    ReplyLimits(QNetworkReply* reply, ServiceLimits limits);

    // Empty while no limit was broken.
    QString breach() const { return m_breach; }

private:
    void stop(const QString& breach);

    QNetworkReply* m_reply;
    ServiceLimits m_limits;
    QTimer m_timer;
    bool m_sent = false;
    QString m_breach;
};
