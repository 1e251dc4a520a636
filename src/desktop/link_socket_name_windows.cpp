#include "desktop/single_instance_links.h"

#include <QStandardPaths>
#include <QUuid>

// Pipe names are machine-wide and anyone may create one first. A name made of a secret kept in the user's
// own local data folder, which other users cannot read, cannot be taken first by them. Without the secret
// the name is one nobody can know, and links reach only this start.
QString kivLinkSocketName() {
    QString token = userSecretToken(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (token.isEmpty())
        token = QUuid::createUuid().toString(QUuid::Id128);
    return QStringLiteral("kiv-links-") + token;
}
