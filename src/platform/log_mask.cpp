/*
 * Replaces secrets in log text in two passes: the registered values first, then whatever matches
 * secretShapes(). The mutex guards the list of values, which hide() extends and apply() reads.
 */
#include "platform/log_mask.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// Bounded by characters that cannot continue the value, so a longer token is left alone.
const QRegularExpression& secretShapes() {
    static const QRegularExpression shapes(
        QStringLiteral("(?<![0-9A-Za-z_-])(?:"
                       "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"
                       "|[0-9A-Fa-f]{32}"
                       "|[0-9A-Za-z_-]{43}"
                       ")(?![0-9A-Za-z_-])"));
    return shapes;
}

} // namespace

void LogMask::hide(const QString& secret) {
    if (secret.size() < 4)
        return;
    const QMutexLocker lock(&m_mutex);
    // apply() replaces in any letter case, so a second spelling of a known value would add
    // nothing.
    if (!m_secrets.contains(secret, Qt::CaseInsensitive))
        m_secrets.append(secret);
}

QString LogMask::apply(QString text) const {
    {
        const QMutexLocker lock(&m_mutex);
        for (const QString& secret : m_secrets)
            text.replace(secret, placeholder, Qt::CaseInsensitive);
    }
    // Works on the local text and a constant pattern, so the lock is already released.
    return text.replace(secretShapes(), placeholder);
}

LogMask& logMask() {
    static LogMask mask;
    return mask;
}
