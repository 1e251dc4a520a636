/*
 * Builds a small copy of a /proc tree in a temporary directory and checks what ProcTable reads
 * from it: who listens on a port, and which processes of one user carry a given name. The process
 * directories are written once by initTestCase and shared through m_root, while the net tables are
 * rewritten for each data row. A socket's inode number joins the two halves, since a table line
 * holds it and a link in a process's fd directory names it again. The last test leaves the copy
 * and looks up its own listening socket in the real system table.
 */
#include "platform/proc_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Written ahead of the rows in both tables, so the tcp6 file carries the IPv4 column titles as
// well.
const QString tcpHeader = QStringLiteral(
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n");

QString ipv4Line(const QString& local, const QString& state, int inode) {
    return QStringLiteral(
               "   0: %1 00000000:0000 %2 00000000:00000000 00:00000000 00000000  1000        0 %3 1 "
               "0000000000000000 100 0 0 10 0\n")
        .arg(local, state)
        .arg(inode);
}

// Only the addresses are wider, 32 digits instead of 8; the inode stays the tenth field, as in the
// IPv4 line.
QString ipv6Line(const QString& local, const QString& state, int inode) {
    return QStringLiteral("   0: %1 00000000000000000000000000000000:0000 %2 00000000:00000000 00:00000000 "
                          "00000000  1000        0 %3 1 0000000000000000 100 0 0 10 0\n")
        .arg(local, state)
        .arg(inode);
}

bool writeFile(const QString& path, const QString& content) {
    QFile file(path);
    // Missing parent directories are made first, and a short write counts as a failure. The file
    // closes when the function returns, so the content can be read right afterwards.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(content.toUtf8()) == content.toUtf8().size();
}

// A process directory with its name and, when it is readable, its descriptors as links to the sockets.
bool addProcess(const QString& root, qint64 pid, const QString& name, const QList<int>& sockets,
                bool readable = true) {
    const QString dir = root + QStringLiteral("/%1").arg(pid);
    bool ok = writeFile(dir + QStringLiteral("/comm"), name + QLatin1Char('\n'));
    // Without an fd directory the owner of a socket cannot be found. This also works when the
    // tests run as root, whom file permissions would not stop.
    if (!readable)
        return ok;
    ok = ok && QDir().mkpath(dir + QStringLiteral("/fd"));
    int fd = 3;
    // The links dangle, because their targets are names and not files. The list {1001, 1006}
    // becomes fd/3 pointing to socket:[1001] and fd/4 pointing to socket:[1006].
    for (const int inode : sockets)
        ok = ok &&
             QFile::link(QStringLiteral("socket:[%1]").arg(inode), dir + QStringLiteral("/fd/%1").arg(fd++));
    return ok;
}

} // namespace

class ProcTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString root = m_root.path();
        QVERIFY(m_root.isValid());
        QVERIFY(addProcess(root, 10, QStringLiteral("sing-box"), {1001, 1006}));
        QVERIFY(addProcess(root, 11, QStringLiteral("curl"), {1002}));
        QVERIFY(addProcess(root, 12, QStringLiteral("httpd"), {1003}));
        QVERIFY(addProcess(root, 13, QStringLiteral("nginx"), {1004}));
        // With readable false the inode 1005 is not linked anywhere, so it is known only from the
        // table rows that use it.
        QVERIFY(addProcess(root, 14, QStringLiteral("secret"), {1005}, false));
        // Shares its name with pid 10 but holds no socket: it must turn up in the search by name
        // and not among the listeners.
        QVERIFY(addProcess(root, 20, QStringLiteral("sing-box"), {}));
    }

    void listenersFromTables_data() {
        QTest::addColumn<QString>("tcp");
        QTest::addColumn<QString>("tcp6");
        QTest::addColumn<QList<ProcProcess>>("expected");
        // The port 0820 is 8 * 256 + 2 * 16 = 2080, the one the test asks for.
        const QString ipv4Any = QStringLiteral("00000000:0820");
        const QString ipv6Any = QStringLiteral("00000000000000000000000000000000:0820");
        const ProcProcess engine{10, QStringLiteral("sing-box")};
        QTest::newRow("IPv4 listener")
            << ipv4Line(QStringLiteral("0100007F:0820"), QStringLiteral("0A"), 1001) << QString()
            << QList<ProcProcess>{engine};
        QTest::newRow("IPv6 listener") << QString() << ipv6Line(ipv6Any, QStringLiteral("0A"), 1004)
                                       << QList<ProcProcess>{{13, QStringLiteral("nginx")}};
        QTest::newRow("established, not listening")
            << ipv4Line(ipv4Any, QStringLiteral("01"), 1002) << QString() << QList<ProcProcess>{};
        QTest::newRow("time-wait, no inode")
            << ipv4Line(ipv4Any, QStringLiteral("06"), 0) << QString() << QList<ProcProcess>{};
        // 1F90 is port 8080, so the state matches and only the port rules this row out.
        QTest::newRow("listener on another port")
            << ipv4Line(QStringLiteral("0100007F:1F90"), QStringLiteral("0A"), 1003) << QString()
            << QList<ProcProcess>{};
        // A listener whose owner is unknown is still reported, with pid 0 and the socket's inode
        // in place of a name.
        QTest::newRow("owner cannot be read") << QString() << ipv6Line(ipv6Any, QStringLiteral("0A"), 1005)
                                              << QList<ProcProcess>{{0, QStringLiteral("socket:[1005]")}};
        // Inodes 1001 and 1006 both belong to pid 10, which must not be listed twice.
        QTest::newRow("one process on both families, listed once")
            << ipv4Line(ipv4Any, QStringLiteral("0A"), 1001) << ipv6Line(ipv6Any, QStringLiteral("0A"), 1006)
            << QList<ProcProcess>{engine};
        // The rows are given in the order 1001, 1005, 1004; the result is sorted by pid, so the
        // unknown owner with pid 0 comes first, then 10 and 13.
        QTest::newRow("several owners, by pid")
            << ipv4Line(ipv4Any, QStringLiteral("0A"), 1001) + ipv4Line(ipv4Any, QStringLiteral("0A"), 1005)
            << ipv6Line(ipv6Any, QStringLiteral("0A"), 1004)
            << QList<ProcProcess>{
                   {0, QStringLiteral("socket:[1005]")}, engine, {13, QStringLiteral("nginx")}};
        QTest::newRow("no tables") << QString() << QString() << QList<ProcProcess>{};
    }

    void listenersFromTables() {
        QFETCH(QString, tcp);
        QFETCH(QString, tcp6);
        QFETCH(QList<ProcProcess>, expected);
        const QString net = m_root.path() + QStringLiteral("/net");
        // Tables left by the previous row would otherwise be read again, for instance a tcp6 file
        // in a row that has only IPv4.
        QDir(net).removeRecursively();
        // An empty column leaves the file out altogether, so a missing table is tested and not an
        // empty one.
        if (!tcp.isEmpty())
            QVERIFY(writeFile(net + QStringLiteral("/tcp"), tcpHeader + tcp));
        if (!tcp6.isEmpty())
            QVERIFY(writeFile(net + QStringLiteral("/tcp6"), tcpHeader + tcp6));
        QCOMPARE(ProcTable(m_root.path()).listenersOnPort(2080), expected);
    }

    void processesByExecutableNameOfTheOwner() {
        // The process directories were made by the same user as the root directory, so its owner
        // is theirs too.
        const uint owner = QFileInfo(m_root.path()).ownerId();
        const ProcTable table(m_root.path(), owner);
        const QList<ProcProcess> expected{{10, QStringLiteral("sing-box")}, {20, QStringLiteral("sing-box")}};
        QCOMPARE(table.processesNamed(QStringLiteral("sing-box")), expected);
        // The whole name has to match; a beginning of it is not enough.
        QVERIFY(table.processesNamed(QStringLiteral("sing")).isEmpty());
        // Another user's engines are neither counted nor ended.
        QVERIFY(ProcTable(m_root.path(), owner + 1).processesNamed(QStringLiteral("sing-box")).isEmpty());
    }

    void thisProcessListeningIsFoundInTheSystemTable() {
        QTcpServer server;
        // No port is given, so the system picks a free one and the test cannot collide with
        // another listener.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QFile comm(QStringLiteral("/proc/self/comm"));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        // The name is taken from the kernel's own record, which is cut to 15 characters and ends
        // in a newline, so it may differ from the name of the executable.
        const ProcProcess self{QCoreApplication::applicationPid(),
                               QString::fromUtf8(comm.readAll()).trimmed()};
        QCOMPARE(ProcTable().listenersOnPort(server.serverPort()), QList<ProcProcess>{self});
    }

private:
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(ProcTableTest)
#include "tst_proc_table.moc"
