#include "desktop/single_instance_links.h"

#include <QStandardPaths>

// The runtime folder is the user's own (mode 0700), so no other user can take the name first.
QString kivLinkSocketName() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kiv-links");
}
