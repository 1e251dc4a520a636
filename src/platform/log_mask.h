#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// Hides secrets in text bound for the log file: every value registered with hide(), in any letter case,
// and whatever has the shape of a secret where that shape cannot be mistaken for ordinary log text: a
// UUID (a profile's user id), 32 hexadecimal digits (the engine's control secret) and 43 base64url
// characters (a server's public key). Short ids and keys have no such shape; they are hidden only once
// registered. Any thread may use it.
class LogMask {
public:
    // What a hidden value is replaced with.
    static inline const QString placeholder = QStringLiteral("***");

    // Values shorter than four characters are ignored: hiding them would blank ordinary words and numbers.
    void hide(const QString& secret);
    QString apply(QString text) const;

private:
    mutable QMutex m_mutex;
    QStringList m_secrets;
};

// The mask of the client's own log file. The parts that learn a secret register it here.
LogMask& logMask();
