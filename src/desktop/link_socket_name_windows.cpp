#include "desktop/single_instance_links.h"

#include <QCryptographicHash>
#include <QStandardPaths>

// Pipe names are machine-wide: the user's own data folder tells one user's client from another's.
QString kivLinkSocketName() {
    const QByteArray user =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toLower().toUtf8();
    return QStringLiteral("kiv-links-") +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
}
