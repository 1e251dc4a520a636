#include "desktop/desktop_entry.h"

#include "desktop/desktop_log.h"
#include "desktop/tray_texts.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString entryName = QStringLiteral("kiv.desktop");

} // namespace

// Inside a quoted argument ", `, $ and \ take a backslash, and the value's own escaping, read first,
// doubles every backslash: \\" for a quote, \\\\ for a backslash. A literal % is written %%.
QString desktopQuoted(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString kivDesktopExec(const QString& programPath) {
    return desktopQuoted(programPath) + QStringLiteral(" -- %u");
}

QByteArray kivDesktopEntry(const QString& programPath) {
    const QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Kiv"),
        QStringLiteral("Comment=") + texts::tray::entryComment,
        QStringLiteral("Exec=") + kivDesktopExec(programPath),
        QStringLiteral("Icon=kiv"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=Network;"),
        QStringLiteral("MimeType=x-scheme-handler/kiv;"),
    };
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool writeKivDesktopEntry(const QString& programPath, const QString& userFolder,
                          const QStringList& systemFolders) {
    for (const QString& folder : systemFolders)
        if (folder != userFolder && QFile::exists(folder + QLatin1Char('/') + entryName))
            return false;
    // A line break in the path would end the Exec line early.
    if (userFolder.isEmpty() || programPath.contains(QLatin1Char('\n')) ||
        programPath.contains(QLatin1Char('\r')))
        return false;
    const QString path = userFolder + QLatin1Char('/') + entryName;
    const QByteArray entry = kivDesktopEntry(programPath);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return false;
    QSaveFile file(path);
    if (!QDir().mkpath(userFolder) || !file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size() ||
        !file.commit()) {
        qCWarning(lcDesktop).noquote() << "cannot write the desktop entry" << path << file.errorString();
        return false;
    }
    qCInfo(lcDesktop).noquote() << "kiv links open this program through" << path;
    return true;
}
