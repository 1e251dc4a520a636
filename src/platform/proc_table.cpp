/*
 * Finds the processes behind a listening TCP port by joining two views of a /proc tree: the net
 * tables give the socket inodes of the port, and the fd links of each process show who holds them.
 * listenersOnPort() runs that join, while processesNamed() needs only the pid directories and
 * their comm files. Nothing is cached, and processes may end between two reads, so a file or
 * directory that cannot be read counts as empty, not as an error.
 */
#include "platform/proc_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

const QString listenState = QStringLiteral("0A");

QByteArray readFile(const QString& path) {
    QFile file(path);
    // Files under /proc report size 0: read until the end instead of by size.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the text Linux shows as the target of an fd link to a socket, so that socketOwner() can
// compare plain strings.
QString socketLink(quint64 inode) {
    return QStringLiteral("socket:[%1]").arg(inode);
}

} // namespace

// /proc/self belongs to the user the reading process runs as.
ProcTable::ProcTable(QString root, std::optional<uint> owner)
    : m_root(std::move(root)), m_owner(owner.value_or(QFileInfo(QStringLiteral("/proc/self")).ownerId())) {}

QList<quint64> ProcTable::listeningInodes(const QString& table, int port) {
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...", addresses as
    // HEX_ADDRESS:HEX_PORT.
    const int inodeColumn = 9;
    QList<quint64> inodes;
    for (const QString& line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // This also skips the heading row, whose fourth column is the word "st".
        if (columns.size() <= inodeColumn || columns.at(3) != listenState)
            continue;
        bool portRead = false;
        // The port is the hexadecimal part after the last colon: "00000000:1F90" gives 8080.
        const int localPort = columns.at(1).section(QLatin1Char(':'), -1).toInt(&portRead, 16);
        bool inodeRead = false;
        const quint64 inode = columns.at(inodeColumn).toULongLong(&inodeRead);
        if (portRead && inodeRead && localPort == port && inode != 0)
            inodes.append(inode);
    }
    return inodes;
}

QList<ProcProcess> ProcTable::listenersOnPort(int port) const {
    QList<quint64> inodes;
    for (const char* table : {"/net/tcp", "/net/tcp6"})
        inodes += listeningInodes(QString::fromLatin1(readFile(m_root + QLatin1String(table))), port);
    if (inodes.isEmpty())
        return {};
    // Listed once and reused for each inode, which spares rereading the directory.
    const QList<qint64> candidates = pids();
    QList<ProcProcess> listeners;
    for (const quint64 inode : inodes) {
        const QString link = socketLink(inode);
        const std::optional<qint64> owner = socketOwner(link, candidates);
        // Without an owner the link serves as the name, so two such sockets remain distinct
        // entries although both have pid 0.
        listeners.append(owner ? ProcProcess{*owner, processName(*owner)} : ProcProcess{0, link});
    }
    // A process listening on both IPv4 and IPv6 is found once per socket. Sorting by pid puts its
    // entries side by side, as std::unique removes only neighbouring duplicates.
    std::sort(listeners.begin(), listeners.end(),
              [](const ProcProcess& a, const ProcProcess& b) { return a.pid < b.pid; });
    listeners.erase(std::unique(listeners.begin(), listeners.end()), listeners.end());
    return listeners;
}

QList<ProcProcess> ProcTable::processesNamed(const QString& name) const {
    QList<ProcProcess> found;
    // Ownership is tested first, so comm is not read for processes of other users.
    for (const qint64 pid : pids())
        if (QFileInfo(QStringLiteral("%1/%2").arg(m_root).arg(pid)).ownerId() == m_owner &&
            processName(pid) == name)
            found.append({pid, name});
    return found;
}

QList<qint64> ProcTable::pids() const {
    QList<qint64> pids;
    for (const QString& entry : QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The root also holds directories that are not processes, such as net; only positive
        // numbers are taken.
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && pid > 0)
            pids.append(pid);
    }
    // The directory listing is ordered by name, which would put 10 before 9.
    std::sort(pids.begin(), pids.end());
    return pids;
}

QString ProcTable::processName(qint64 pid) const {
    return QString::fromUtf8(readFile(QStringLiteral("%1/%2/comm").arg(m_root).arg(pid))).trimmed();
}

// Returns the first match in the order of the candidates. As pids() sorts them, a socket shared by
// a parent and its child is reported under the lower pid.
std::optional<qint64> ProcTable::socketOwner(const QString& link, const QList<qint64>& candidates) const {
    const std::string wanted = link.toStdString();
    for (const qint64 pid : candidates) {
        std::error_code error;
        const std::filesystem::path fdDir = QStringLiteral("%1/%2/fd").arg(m_root).arg(pid).toStdString();
        // With the error_code overloads an unreadable fd directory ends this loop without an
        // exception, and the search moves on to the next process.
        for (std::filesystem::directory_iterator it(fdDir, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code linkError;
            // A descriptor may be closed after it was listed; the link then cannot be read and is
            // passed over.
            if (std::filesystem::read_symlink(it->path(), linkError).string() == wanted && !linkError)
                return pid;
        }
    }
    return std::nullopt;
}
