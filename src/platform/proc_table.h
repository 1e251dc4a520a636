#pragma once

#include <QList>
#include <QString>

#include <optional>

// A process as Linux shows it under /proc.
struct ProcProcess {
    qint64 pid = 0; // 0 when no readable process holds the socket
    QString name;   // the executable's file name as started (comm), or "socket:[inode]" without an owner
    friend bool operator==(const ProcProcess&, const ProcProcess&) = default;
};

// Reads the process table and the TCP socket tables of a /proc tree; the root is a parameter so that
// tests read small fixture trees.
class ProcTable {
public:
    // owner: the user whose processes processesNamed reports; by default the one running the client.
    explicit ProcTable(QString root = QStringLiteral("/proc"), std::optional<uint> owner = std::nullopt);

    // The socket inodes in LISTEN state on the port, from the text of net/tcp or net/tcp6.
    static QList<quint64> listeningInodes(const QString& table, int port);

    // Processes that listen on the TCP port over IPv4 or IPv6, sorted by pid, each once. A socket whose
    // owner cannot be read (another user's process) is reported with pid 0, named after the socket.
    QList<ProcProcess> listenersOnPort(int port) const;
    // The owner's processes started from an executable of this file name.
    QList<ProcProcess> processesNamed(const QString& name) const;

private:
    QList<qint64> pids() const;
    QString processName(qint64 pid) const;
    std::optional<qint64> socketOwner(const QString& socketLink, const QList<qint64>& pids) const;

    QString m_root;
    uint m_owner;
};
