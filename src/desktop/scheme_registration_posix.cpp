#include "desktop/desktop_entry.h"
#include "desktop/single_instance_links.h"

#include <QProcess>
#include <QStandardPaths>

// The desktop learns the scheme from the user's desktop entry; xdg-mime makes it the default handler.
void registerKivScheme(const QString& programPath) {
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    if (!writeKivDesktopEntry(programPath, userFolder, folders))
        return;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty())
        QProcess::startDetached(xdgMime, {QStringLiteral("default"), QStringLiteral("kiv.desktop"),
                                          QStringLiteral("x-scheme-handler/kiv")});
}
