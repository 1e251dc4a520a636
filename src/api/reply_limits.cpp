/*
 * Guards one network reply with a single timer and a size cap. The timer first runs for the
 * connect limit; once the request is sent it runs for the idle limit and restarts with each sign
 * of progress. The first limit broken is kept as the message in m_breach and the reply is aborted.
 */
#include "api/reply_limits.h"

#include <QNetworkReply>

namespace {

// Whole seconds read as seconds, the rest stays exact: 10000 gives 10 с, 1500 gives 1500 мс.
QString seconds(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0)
        return QStringLiteral("%1 с").arg(time.count() / 1000);
    return QStringLiteral("%1 мс").arg(time.count());
}

// 2097152 bytes give 2 МБ, while 1500000 is shown as bytes since it would not divide evenly.
QString size(qint64 bytes) {
    constexpr qint64 mebibyte = qint64{1024} * 1024;
    if (bytes % mebibyte == 0)
        return QStringLiteral("%1 МБ").arg(bytes / mebibyte);
    return QStringLiteral("%1 байт").arg(bytes);
}

} // namespace

// The reply is the parent, so this object and its timer go when the reply does.
ReplyLimits::ReplyLimits(QNetworkReply* reply, ServiceLimits limits)
    : QObject(reply), m_reply(reply), m_limits(limits) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_sent)
            stop(QStringLiteral("Сервис Kiv не отвечает: ни одного байта за %1. Попробуй ещё раз.")
                     .arg(seconds(m_limits.idle)));
        else
            stop(QStringLiteral("Нет связи с сервисом Kiv: соединение не установлено за %1. "
                                "Проверь интернет и попробуй ещё раз.")
                     .arg(seconds(m_limits.connect)));
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        m_sent = true;
        m_timer.start(m_limits.idle);
    });
    // Before the request is sent, progress must not restart the timer, or the connect limit would
    // be replaced by the idle one.
    const auto progressed = [this] {
        if (m_sent)
            m_timer.start(m_limits.idle);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, progressed);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, progressed](qint64 received, qint64 total) {
        // An announced total above the cap stops the reply early; an unknown total is -1 and
        // passes, leaving the received count to catch it.
        if (received > m_limits.answerBytes || total > m_limits.answerBytes)
            stop(QStringLiteral("Ответ сервиса Kiv больше %1: он отброшен.").arg(size(m_limits.answerBytes)));
        else
            progressed();
    });
    connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    m_timer.start(m_limits.connect);
}

void ReplyLimits::stop(const QString& breach) {
    if (!m_breach.isEmpty())
        return;
    // Set before abort, which emits finished at once: handlers of that signal already see the
    // reason, and a second breach cannot replace it.
    m_breach = breach;
    m_timer.stop();
    m_reply->abort();
}
