/*
 * Runs the kivctl program as a child process and checks its exit code, standard output and
 * standard error. The table in runs_data feeds runs, which writes each row's document to a
 * temporary file, puts that file's path in place of "{doc}" and compares the outcome. Two further
 * tests do what a fixed table cannot: one builds profiles from ports chosen at run time, the other
 * searches the output for values that must not appear. Longer expected outputs are read from the
 * test data folder, so a change of format there means a change of those files.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// KIV_TEST_DATA_DIR is joined to "/" as an adjacent literal, so the build must define it as a
// quoted string.
QString dataFile(const char* name) {
    return QStringLiteral(KIV_TEST_DATA_DIR "/") + QLatin1String(name);
}

// A file that cannot be opened gives the same empty array as an empty file, so a missing expected
// file shows up as a mismatch of stdout in runs, not as an error here.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test pairs runs_data with runs by the "_data" suffix, so the two must be renamed together.
class TestKivctl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In these rows 0 is success, 2 goes with input that cannot be read or used, and 64 with a
    // wrong command line. Keep to this in new rows, because runs puts a further demand on code 2.
    void runs_data() {
        QTest::addColumn<QStringList>("args"); // "{doc}" stands for a file holding the document below
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");    // the whole of stdout
        QTest::addColumn<QString>("errorMention"); // a text stderr must hold; empty: stderr must be empty

        const QString sample = dataFile("profile-sample.json");
        // clang-format off
        const QStringList whitelist{"config", "--profile", sample, "--preset", "telegram",
            "--domain", "HTTPS://User@WWW.Example.COM:8443/path?q#f", "--domain", "www.example.com", "--domain", "  ",
            "--domain", "youtube.com", "--tun-dns-mode", "--service-url", "https://api.kiv.example/x",
            "--secret", "s3cr3t"};
        // Here the domains come with upper case and a trailing dot, and vk.com comes twice, once
        // with a path. The profile goes in through "{doc}", so the row passes the sample's
        // contents to runs as its document.
        const QStringList blacklist{"config", "--profile", "{doc}", "--endpoint", "nl-ams-1", "--mode", "blacklist",
            "--preset", "discord", "--domain", "Gosuslugi.RU.", "--domain", "vk.com", "--domain", "sberbank.ru",
            "--domain", "vk.com/feed", "--service-url", "https://api.kiv.example"};
        // clang-format on
        QTest::newRow("config, whitelist with telegram")
            << whitelist << QByteArray() << 0 << contents(dataFile("singbox-whitelist.json")) << "";
        QTest::newRow("config, blacklist with discord")
            << blacklist << contents(sample) << 0 << contents(dataFile("singbox-blacklist.json")) << "";
        // The expected file is that of the first row: adding "--endpoint lab-1" must change
        // nothing in the output and must leave stderr empty. The + makes a new list, so whitelist
        // itself keeps its arguments.
        QTest::newRow("config refuses an advanced endpoint, takes the primary")
            << whitelist + QStringList{"--endpoint", "lab-1"} << QByteArray() << 0
            << contents(dataFile("singbox-whitelist.json")) << "";
        QTest::newRow("config without endpoints")
            << QStringList{"config", "--profile", "{doc}"} << QByteArray(R"({"endpoints": []})") << 2
            << QByteArray() << QStringLiteral("нет серверов");
        QTest::newRow("config without profile")
            << QStringList{"config", "--mode", "whitelist"} << QByteArray() << 64 << QByteArray()
            << "usage: kivctl config";
        // The newline inside the mention fixes the order: the reason first, the usage text
        // directly on the next line.
        QTest::newRow("config, option without its value")
            << QStringList{"config", "--profile"} << QByteArray() << 64 << QByteArray()
            << "kivctl config: --profile needs a value\nusage: kivctl config";
        QTest::newRow("config, unknown option")
            << QStringList{"config", "--profile", sample, "--colour", "red"} << QByteArray() << 64
            << QByteArray() << "kivctl config: unknown option --colour\nusage: kivctl config";
        QTest::newRow("no command") << QStringList{} << QByteArray() << 64 << QByteArray()
                                    << "usage: kivctl <command> [arguments]";
        // The first argument is taken as the command whatever it looks like, so a valid option in
        // that place is reported as an unknown command.
        QTest::newRow("option for a command")
            << QStringList{"--profile", sample} << QByteArray() << 64 << QByteArray()
            << "kivctl: unknown command --profile\nusage: kivctl <command> [arguments]";
        QTest::newRow("config with unknown mode")
            << QStringList{"config", "--profile", sample, "--mode", "grey"} << QByteArray() << 64
            << QByteArray() << "--mode";
        QTest::newRow("profile, sample") << QStringList{"profile", sample} << QByteArray() << 0
                                         << contents(dataFile("kivctl-profile-sample.json")) << "";
        // A port must be a JSON number. The text "443" is refused even though it would convert,
        // and the message has to name the field in quotes.
        QTest::newRow("profile, port as text")
            << QStringList{"profile", "{doc}"} << QByteArray(R"({"endpoints": [{"id": "a", "port": "443"}]})")
            << 2 << QByteArray() << "\"port\"";
        QTest::newRow("profile, broken JSON") << QStringList{"profile", "{doc}"} << QByteArray("{\"key\": ")
                                              << 2 << QByteArray() << "not a JSON document";
        QTest::newRow("profile, missing file")
            << QStringList{"profile", QDir::temp().filePath("kiv-no-such-profile.json")} << QByteArray() << 2
            << QByteArray() << "kiv-no-such-profile.json";
        QTest::newRow("profile, two files") << QStringList{"profile", sample, sample} << QByteArray() << 64
                                            << QByteArray() << "usage: kivctl profile";
        QTest::newRow("qr, missing file")
            << QStringList{"qr", QDir::temp().filePath("kiv-no-such-image.png")} << QByteArray() << 2
            << QByteArray() << "kiv-no-such-image.png: No such file or directory";
        // The temporary folder exists, so this row needs another answer than the missing file
        // above.
        QTest::newRow("qr, a folder")
            << QStringList{"qr", QDir::tempPath()} << QByteArray() << 2 << QByteArray() << "не обычный файл";
        // runs stores every document as profile.json, so the format has to be told from the
        // contents and not from a file extension.
        QTest::newRow("qr, SVG")
            << QStringList{"qr", "{doc}"}
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>") << 2
            << QByteArray() << "формат SVG не поддерживается";
        // Each argument gives one line, so the output can be matched to the arguments by position:
        // the URL becomes "a.b.example", the empty text and "a b" give empty lines, and ":8080"
        // comes back as it is.
        QTest::newRow("domain") << QStringList{"domain", "HTTPS://A.B.Example:8/x", "", "a b", ":8080"}
                                << QByteArray() << 0 << QByteArray("a.b.example\n\n\n:8080\n") << "";
        QTest::newRow("ping, broken JSON") << QStringList{"ping", "--profile", "{doc}"} << QByteArray("{")
                                           << 2 << QByteArray() << "not a JSON document";
        QTest::newRow("ping without profile")
            << QStringList{"ping"} << QByteArray() << 64 << QByteArray() << "usage: kivctl ping";
        QTest::newRow("domain without text")
            << QStringList{"domain"} << QByteArray() << 64 << QByteArray() << "usage: kivctl domain";
    }
    void runs() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, document);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QString, errorMention);

        // A new directory for each row, removed with its document when the row ends.
        QTemporaryDir dir;
        const QString documentPath = dir.filePath(QStringLiteral("profile.json"));
        QFile file(documentPath);
        // The file is written even for rows that never name it; an empty document then gives an
        // empty file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        // Only the arguments are substituted. The expected texts are not, so a row cannot ask for
        // the document's path in an error message.
        args.replaceInStrings(QStringLiteral("{doc}"), documentPath);

        QProcess kivctl;
        kivctl.start(QStringLiteral(KIVCTL_PATH), args);
        // This is also false when the program could not be started, so the checks below always see
        // a finished run.
        QVERIFY(kivctl.waitForFinished(20000));
        const QByteArray out = kivctl.readAllStandardOutput();
        const QString err = QString::fromUtf8(kivctl.readAllStandardError());
        QCOMPARE(kivctl.exitCode(), exitCode);
        QCOMPARE(out, output);
        // Every string contains the empty string, so an empty mention needs its own branch to
        // demand that nothing was printed.
        if (errorMention.isEmpty())
            QCOMPARE(err, QString());
        else
            QVERIFY2(err.contains(errorMention), qPrintable(err));
        // Errors about input must be a single line ended by a newline. Code 64 is left out because
        // its message may put a reason above the usage text.
        if (exitCode == 2)
            QCOMPARE(err.count(QLatin1Char('\n')), 1);
    }

    // Loopback listeners stand in for servers: one answers, one port is closed.
    void pingMeasuresEachServer() {
        // Nothing accepts the connection here. The system completes the handshake for a listening
        // socket by itself, which is enough for kivctl to measure a connect.
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost));
        QTcpServer closing;
        QVERIFY(closing.listen(QHostAddress::LocalHost));
        // The port must be read before close, since serverPort gives 0 once the server no longer
        // listens.
        const quint16 closed = closing.serverPort();
        closing.close();
        // Gives kivctl's exit code, or -1 when the profile could not be written. The text in out
        // is replaced, not extended, so one variable serves both calls below.
        const auto ping = [](const QByteArray& profile, QString& out) {
            QTemporaryDir dir;
            QFile file(dir.filePath(QStringLiteral("profile.json")));
            if (!file.open(QIODevice::WriteOnly) || file.write(profile) != profile.size())
                return -1;
            // Closing flushes the buffered profile to disk before the child reads it.
            file.close();
            QProcess kivctl;
            kivctl.start(QStringLiteral(KIVCTL_PATH),
                         {QStringLiteral("ping"), QStringLiteral("--profile"), file.fileName()});
            kivctl.waitForFinished(20000);
            out = QString::fromUtf8(kivctl.readAllStandardOutput());
            return kivctl.exitCode();
        };
        // The first arg call fills %1, the lowest number left, with the open port, and the second
        // fills %2 with the closed one.
        const QByteArray both = QStringLiteral(R"({"endpoints": [
            {"id": "up", "title": "Открытый", "host": "127.0.0.1", "port": %1},
            {"id": "down", "title": "Закрытый", "host": "127.0.0.1", "port": %2}]})")
                                    .arg(open.serverPort())
                                    .arg(closed)
                                    .toUtf8();
        QString out;
        // One server that answers is enough for exit code 0; the unreachable one is only reported.
        QCOMPARE(ping(both, out), 0);
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The measured time differs from run to run, so this line is matched by a pattern, while
        // the unreachable server's line is compared exactly.
        QVERIFY2(QRegularExpression(QStringLiteral("^up\tОткрытый\t\\d+ ms$")).match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("down\tЗакрытый\tunreachable"));

        // This server has no title, so its id is expected in the title's column as well, and with
        // no server answering the exit code is 1.
        const QByteArray none =
            QStringLiteral(R"({"endpoints": [{"id": "down", "host": "127.0.0.1", "port": %1}]})")
                .arg(closed)
                .toUtf8();
        QCOMPARE(ping(none, out), 1);
        QCOMPARE(out, QStringLiteral("down\tdown\tunreachable\n"));
    }

    // The table already compares this output with a stored file. This test still fails if that
    // file is ever regenerated from output that shows a credential.
    void profileOutputHidesSecrets() {
        QProcess kivctl;
        kivctl.start(QStringLiteral(KIVCTL_PATH),
                     {QStringLiteral("profile"), dataFile("profile-sample.json")});
        QVERIFY(kivctl.waitForFinished(20000));
        const QByteArray out = kivctl.readAllStandardOutput();
        for (const char* secret : {"HR4V9TZQ", "6513270e-269e-4d37-b2a7-4de452e6b438",
                                   "pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8", "c17149d4"})
            QVERIFY2(!out.contains(secret), secret);
    }
};

// The test needs no display. Its class is declared in a source file, so the moc output has to be
// included here for the Q_OBJECT parts to be defined.
QTEST_GUILESS_MAIN(TestKivctl)
#include "tst_kivctl.moc"
