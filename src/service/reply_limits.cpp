/*
 * One single-shot timer guards both phases of a call. It runs with the connect limit until the
 * request is sent, then with the idle limit, restarted at each sign of progress. The first breach
 * is recorded and aborts the reply.
 */
#include "service/reply_limits.h"

#include "service/service_texts.h"

#include <QNetworkReply>

ReplyLimits::ReplyLimits(QNetworkReply* reply, ServiceLimits limits)
    : QObject(reply), m_reply(reply), m_limits(limits) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_sent)
            stop(texts::service::silentService(m_limits.idle));
        else
            stop(texts::service::noConnection(m_limits.connect));
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        m_sent = true;
        m_timer.start(m_limits.idle);
    });
    const auto progressed = [this] {
        if (m_sent)
            m_timer.start(m_limits.idle);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, progressed);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, progressed](qint64 received, qint64 total) {
        // The total is -1 while unknown; a declared 5000000 against the default 4194304 stops the
        // call early.
        if (received > m_limits.answerBytes || total > m_limits.answerBytes)
            stop(texts::service::answerTooLarge(m_limits.answerBytes));
        else
            progressed();
    });
    connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    m_timer.start(m_limits.connect);
}

void ReplyLimits::stop(const QString& breach) {
    if (!m_breach.isEmpty())
        return;
    // Recorded before abort, which emits finished, so listeners already find the reason.
    m_breach = breach;
    m_timer.stop();
    m_reply->abort();
}
