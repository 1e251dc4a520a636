/*
 * Keeps the autostart setting as a single desktop file, with no copy in memory: each call goes to
 * the disk afresh. write() stores the program path under a private key beside the quoted command,
 * and registeredProgram() reads that key back. A failed write or removal is thrown as
 * StateFailure.
 */
#include "desktop/xdg_autostart_entry.h"

#include "core/failure.h"
#include "desktop/desktop_entry.h"
#include "desktop/tray_texts.h"

#include <QFile>

namespace {
const QByteArray programKey = "X-Kiv-Program=";
} // namespace

XdgAutostartEntry::XdgAutostartEntry(QString folder) : m_folder(std::move(folder)) {}

QString XdgAutostartEntry::path() const {
    return m_folder + QStringLiteral("/kiv.desktop");
}

QCoro::Task<std::optional<QString>> XdgAutostartEntry::registeredProgram() {
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    // From "X-Kiv-Program=/opt/kiv" the 14 characters of the key are cut, leaving "/opt/kiv".
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(programKey))
            co_return QString::fromUtf8(line.mid(programKey.size()));
    // An entry without the key is not one this client wrote as it is now: it names no program.
    co_return QString();
}

QCoro::Task<> XdgAutostartEntry::write(QString programPath) {
    const QByteArray entry = kivEntryFile(
        desktopQuoted(programPath) + QLatin1Char(' ') + hiddenStartOption,
        {QStringLiteral("X-GNOME-Autostart-enabled=true"), QString::fromUtf8(programKey) + programPath});
    // An empty entry counts as a failure too, so an existing file is not overwritten with nothing.
    if (entry.isEmpty() || !saveEntryFile(path(), entry))
        throw StateFailure(texts::tray::autostartNotWritten(path()));
    co_return;
}

// A file that is already absent counts as removed.
QCoro::Task<> XdgAutostartEntry::remove() {
    if (QFile::exists(path()) && !QFile::remove(path()))
        throw StateFailure(texts::tray::autostartNotWritten(path()));
    co_return;
}
