/*
 * Checks the parts of a diagnostics report one by one: log lines read back from the current and
 * the rotated file, engine output picked out of them, secrets gathered from an engine document and
 * a profile, and the final text with secrets masked. The log files hold numbered lines, so a lost,
 * doubled or cut line shows up as a wrong number. The report test is given its facts and secrets
 * by hand and does not depend on the other functions.
 */
#include "diagnostics/diagnostics_report.h"
#include "diagnostics/diagnostics_sources.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Replaces what the file held with the lines first to last, both included. The last line ends in a
// newline too, so a reader must not count an empty line after it. The file is closed on return, so
// the data can be read at once.
bool writeLines(const QString& path, int first, int last) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = first; i <= last; ++i)
        file.write(QByteArray("line ") + QByteArray::number(i) + '\n');
    return true;
}

QStringList numbered(int first, int last) {
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

} // namespace

class DiagnosticsSourcesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The last lines come from the current file, and from the one moved aside when it holds too few.
    void recentLogLinesReachIntoTheRotatedFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kiv.log"));
        // Neither file exists yet: the answer is an empty list, not an error.
        QCOMPARE(recentLogLines(path, 5), QStringList());
        QVERIFY(writeLines(path + QStringLiteral(".1"), 1, 10));
        QVERIFY(writeLines(path, 11, 13));
        // Two lines fit within the current file's three, so the rotated file adds nothing.
        QCOMPARE(recentLogLines(path, 2), numbered(12, 13));
        // The current file gives 11 to 13, and the missing two, 9 and 10, come from the end of the
        // rotated one, placed in front.
        QCOMPARE(recentLogLines(path, 5), numbered(9, 13));
        // Asking for more than both files hold gives the 13 lines there are.
        QCOMPARE(recentLogLines(path, 50), numbered(1, 13));
    }

    // A file far larger than the window read: whole lines only, the last ones.
    void aLargeLogIsReadFromItsEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kiv.log"));
        // These lines come to about 429 KB, enough to exceed the part of the file that is read.
        QVERIFY(writeLines(path, 1, 40000));
        QCOMPARE(recentLogLines(path, 3), numbered(39998, 40000));
        const QStringList many = recentLogLines(path, 100000);
        // The upper bound proves that the file was not read whole, and the lower one that the
        // window is still useful. The exact count is left open, so the window's size may change.
        QVERIFY(many.size() > 1000 && many.size() < 40000);
        // A window that begins inside a line would leave a fragment such as "ne 5000" in front;
        // such a piece has to be dropped.
        QVERIFY(many.first().startsWith(QLatin1String("line ")));
        QCOMPARE(many.last(), QStringLiteral("line 40000"));
    }

    void engineLinesAreFoundInTheLog() {
        const QStringList log{
            QStringLiteral("2026-12-16T09:00:02.010Z info kiv.engine: tunnel up"),
            QStringLiteral("2026-12-16T09:10:00.000Z warning kiv.engine: engine (pid 7) ended by itself"),
            QStringLiteral("2026-12-16T09:10:00.001Z warning kiv.engine: engine output: FATAL[0000] start"),
            QStringLiteral("2026-12-16T09:10:00.002Z warning kiv.ui: engine output: not the engine's"),
        };
        // Only the third line qualifies. The second has the right category but no "engine output:
        // " text, and the fourth has the text under another category. What is returned is the part
        // after that text.
        QCOMPARE(loggedEngineOutput(log), QStringList{QStringLiteral("FATAL[0000] start")});
        // Blank lines do not use up the count: trimmed, the input holds a, b and c, and the last
        // two are b and c, without the spaces and the carriage return.
        QCOMPARE(lastOutputLines(QStringLiteral("a\n\n  b  \r\n \nc\n"), 2),
                 (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    }

    // The credentials of an engine document as the client writes it, and of a profile.
    void secretsOfADocumentAndAProfile() {
        QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/singbox-whitelist.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList fromDocument = engineDocumentSecrets(file.readAll());
        // Tests for presence only, so the function may return further values from the document.
        for (const char* secret : {"6513270e-269e-4d37-b2a7-4de452e6b438",
                                   "pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8", "c17149d4", "s3cr3t"})
            QVERIFY2(fromDocument.contains(QLatin1String(secret)), secret);
        // Text that does not parse gives an empty list rather than an exception.
        QCOMPARE(engineDocumentSecrets("{not json"), QStringList());

        KivProfile profile;
        profile.code = QStringLiteral("HR4V9TZQ");
        KivEndpoint endpoint;
        endpoint.uuid = QStringLiteral("uuid-1");
        endpoint.publicKey = QStringLiteral("key-1");
        endpoint.shortId = QStringLiteral("sid-1");
        profile.endpoints = {endpoint};
        // The code is listed plain and with a dash after its fourth character, since a search for
        // one form would not find the other. The comparison also fixes the order: code first, then
        // the endpoint's uuid, public key and short id.
        QCOMPARE(profileSecrets(profile),
                 (QStringList{QStringLiteral("HR4V9TZQ"), QStringLiteral("HR4V-9TZQ"), QStringLiteral("uuid-1"),
                              QStringLiteral("key-1"), QStringLiteral("sid-1")}));
    }

    // The sections in their order, an empty one saying so, and the given secrets hidden in any case.
    void theReportTellsEachSectionAndHidesSecrets() {
        DiagnosticsFacts facts;
        // A fixed UTC time keeps the expected text independent of the machine's time zone.
        facts.madeAt = QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC);
        facts.clientVersion = QStringLiteral("0.1.0");
        facts.system = QStringLiteral("Windows 11, winnt 10.0.22631, x86_64");
        facts.engineVersion = QStringLiteral("1.12.4");
        facts.connection = {QStringLiteral("Состояние: Подключено"), QStringLiteral("Сервер: Германия")};
        // The key is in lower case here but in upper case in the list of secrets, so masking has
        // to ignore case.
        facts.logLines = {QStringLiteral("login with key hr4v9tzq"), QStringLiteral("short id c17149d4")};
        const QString report = diagnosticsReportText(facts, {QStringLiteral("HR4V9TZQ"), QStringLiteral("c17149d4")});
        // The whole text is compared, so the blank lines and the two-space indent count as well.
        // The engine output was never set, hence "нет", and the 2 in the log heading is the number
        // of log lines given.
        QCOMPARE(report, QStringLiteral("Диагностика Kiv\n"
                                        "Создан: 2026-12-16 09:30:00 UTC\n"
                                        "Версия Kiv: 0.1.0\n"
                                        "Система: Windows 11, winnt 10.0.22631, x86_64\n"
                                        "Версия sing-box: 1.12.4\n"
                                        "\n"
                                        "Подключение\n"
                                        "  Состояние: Подключено\n"
                                        "  Сервер: Германия\n"
                                        "\n"
                                        "Последний вывод sing-box\n"
                                        "  нет\n"
                                        "\n"
                                        "Журнал (последние строки: 2)\n"
                                        "  login with key ***\n"
                                        "  short id ***\n"));
    }
};

QTEST_GUILESS_MAIN(DiagnosticsSourcesTest)
#include "tst_diagnostics_sources.moc"
