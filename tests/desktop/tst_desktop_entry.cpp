/*
 * Checks the text of the desktop entry that ties the kiv link scheme to the program, and when that
 * entry is written to disk. The first test covers escaping of the program path in the Exec line;
 * the others call writeKivDesktopEntry on temporary folders and use its result, true only when a
 * file was written, alongside what is on disk.
 */
#include "desktop/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened gives an empty array, so a missing entry fails the comparison with
// the expected text.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execQuotesTheProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/kiv/kiv"
                               << R"("/opt/kiv/kiv" -- %u)";
        QTest::newRow("spaces") << "/home/a b/kiv"
                                << R"("/home/a b/kiv" -- %u)";
        // Two layers of escaping apply: quoting puts one backslash before the dollar, and the
        // desktop file's string syntax then doubles that backslash. By the same steps a single
        // backslash in a path ends up as four.
        QTest::newRow("dollar and backtick") << "/x/$HOME/`id`/kiv"
                                             << R"("/x/\\$HOME/\\`id\\`/kiv" -- %u)";
        QTest::newRow("quote") << R"(/x/"q"/kiv)"
                               << R"("/x/\\"q\\"/kiv" -- %u)";
        QTest::newRow("backslash") << R"(/x/a\b/kiv)"
                                   << R"("/x/a\\\\b/kiv" -- %u)";
        // A single percent sign would start a field code, like the %u at the end that stands for
        // the link to open.
        QTest::newRow("percent") << "/x/100%u/kiv"
                                 << R"("/x/100%%u/kiv" -- %u)";
    }

    void execQuotesTheProgram() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(kivDesktopExec(program), exec);
        QVERIFY(kivDesktopEntry(program).contains(("\nExec=" + exec + "\n").toUtf8()));
    }

    void theEntryIsWrittenOnceAndFollowsTheProgram() {
        QTemporaryDir home;
        const QString user = home.filePath(QStringLiteral("user/applications"));
        const QStringList folders{user, home.filePath(QStringLiteral("system"))};
        QVERIFY(writeKivDesktopEntry(QStringLiteral("/a/kiv"), user, folders));
        const QByteArray written = readAll(user + QStringLiteral("/kiv.desktop"));
        QCOMPARE(written, kivDesktopEntry(QStringLiteral("/a/kiv")));
        QVERIFY(written.contains("\nMimeType=x-scheme-handler/kiv;\n"));

        // The same program again leaves the file alone; a different path below replaces it.
        QVERIFY(!writeKivDesktopEntry(QStringLiteral("/a/kiv"), user, folders));
        QVERIFY(writeKivDesktopEntry(QStringLiteral("/b/kiv"), user, folders));
        QCOMPARE(readAll(user + QStringLiteral("/kiv.desktop")), kivDesktopEntry(QStringLiteral("/b/kiv")));
    }

    void nothingIsWrittenWhenInstalledOrThePathWouldBreakTheLine() {
        QTemporaryDir home;
        const QString user = home.filePath(QStringLiteral("user"));
        const QString system = home.filePath(QStringLiteral("system"));
        QVERIFY(QDir().mkpath(system));
        QFile installed(system + QStringLiteral("/kiv.desktop"));
        QVERIFY(installed.open(QIODevice::WriteOnly));
        // The installed file is empty, so its presence in a later folder is enough to stop the
        // write.
        installed.close();
        QVERIFY(!writeKivDesktopEntry(QStringLiteral("/a/kiv"), user, {user, system}));
        // Only the user folder is searched here, so the refusal comes from the path: its line
        // break would end Exec and begin a second key.
        QVERIFY(!writeKivDesktopEntry(QStringLiteral("/a/kiv\nExec=evil"), user, {user}));
        QVERIFY(!QFile::exists(user + QStringLiteral("/kiv.desktop")));
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktop_entry.moc"
