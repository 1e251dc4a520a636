/*
 * Builds desktop entry files as text and saves them whole. The program path is quoted for the Exec
 * line, which joins the fixed lines and the caller's extra ones. Content that would be malformed
 * comes back empty, and writeKivDesktopEntry takes that as a reason not to write.
 */
#include "desktop/desktop_entry.h"

#include "desktop/desktop_log.h"
#include "desktop/tray_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString entryName = QStringLiteral("kiv.desktop");

} // namespace

// Inside a quoted argument ", `, $ and \ take a backslash, and the value's own escaping, read first,
// doubles every backslash: \\" for a quote, \\\\ for a backslash. A literal % is written %%.
QString desktopQuoted(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        // For $ the result is \\$: reading the value leaves \$, and undoing the argument's quoting
        // leaves $.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        // The character follows its prefix, so a backslash becomes four in all and 50% becomes
        // 50%%.
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString kivDesktopExec(const QString& programPath) {
    return desktopQuoted(programPath) + QStringLiteral(" -- %u");
}

QByteArray kivEntryFile(const QString& exec, const QStringList& extraLines) {
    const QStringList lines =
        QStringList{
            QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
            QStringLiteral("Name=Kiv"),        QStringLiteral("Comment=") + texts::tray::entryComment,
            QStringLiteral("Exec=") + exec,    QStringLiteral("Icon=kiv"),
            QStringLiteral("Terminal=false"),
        } +
        extraLines;
    // The extra lines are checked as well as Exec, before anything is joined.
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            return {};
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool saveEntryFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // The steps stop at the first that fails. Without commit, QSaveFile drops its temporary file,
    // so an older entry stays as it was.
    if (QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
        file.write(content) == content.size() && file.commit())
        return true;
    qCWarning(lcDesktop).noquote() << "cannot write" << path << file.errorString();
    return false;
}

QByteArray kivDesktopEntry(const QString& programPath) {
    return kivEntryFile(kivDesktopExec(programPath), {QStringLiteral("Categories=Network;"),
                                                      QStringLiteral("MimeType=x-scheme-handler/kiv;")});
}

bool writeKivDesktopEntry(const QString& programPath, const QString& userFolder,
                          const QStringList& systemFolders) {
    // The user's own folder may be in this list and is skipped; otherwise the client's earlier
    // file would count as an installed one and would not be rewritten after the program moved.
    for (const QString& folder : systemFolders)
        if (folder != userFolder && QFile::exists(folder + QLatin1Char('/') + entryName))
            return false;
    const QByteArray entry = kivDesktopEntry(programPath);
    if (userFolder.isEmpty() || entry.isEmpty())
        return false;
    const QString path = userFolder + QLatin1Char('/') + entryName;
    QFile existing(path);
    // Returning false here also keeps registerKivScheme from starting xdg-mime again when nothing
    // has changed.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return false;
    if (!saveEntryFile(path, entry))
        return false;
    qCInfo(lcDesktop).noquote() << "kiv links open this program through" << path;
    return true;
}
