/*
 * Runs kivctl's login and key-info commands against a scripted service in the test process and
 * compares exit code, standard output and standard error. For each table row, runs gives the row's
 * answer to a fresh TestService and starts kivctl through runKivctl, which passes the service's
 * address in KIV_SERVICE_URL and turns the event loop until the child ends. A separate test looks
 * at the request instead: the key and the device fields that login sends when no device ID is
 * given.
 */
#include "support/json_compare.h"
#include "support/test_service.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray dataFile(const char* name) {
    QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields not set here keep the values of a new ScriptedAnswer.
ScriptedAnswer jsonAnswer(int status, const QByteArray& body) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

} // namespace

// kivctl's commands that ask the service, run as users run them, against the test service.
class TestKivctlService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runs_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("serviceUrl"); // "{service}": the test service
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("error"); // the whole of stderr

        // The address is known only once runs has made its TestService, so the rows carry a
        // placeholder.
        const QString service = QStringLiteral("{service}");
        const ScriptedAnswer profile = jsonAnswer(200, dataFile("profile-sample.json"));
        // The key is given in lower case with spaces around it and must still be accepted. The
        // output is the file that "kivctl profile" is held to for the same sample.
        QTest::newRow("login") << QStringList{"login", " hr4v9tzq ", "--device-id", "device-1"} << service
                               << profile << 0 << dataFile("kivctl-profile-sample.json") << "";
        // The statusMessage of the service's JSON becomes the text of the error, and a refusal by
        // the service ends with 1, not 2.
        QTest::newRow("login refused by the service")
            << QStringList{"login", "AB12CD34"} << service
            << jsonAnswer(404, R"({"statusMessage":"Ключ не найден"})") << 1 << QByteArray()
            << "Exception: Ключ не найден\n";
        QTest::newRow("login, service URL refused")
            << QStringList{"login", "AB12CD34"} << "http://example.com" << profile << 2 << QByteArray()
            << "KIV_SERVICE_URL=http://example.com is refused: plain http is allowed only for localhost, "
               "127.0.0.0/8 or ::1; use https\n";
        // The value of --device-id must not be taken for the missing key.
        QTest::newRow("login without key")
            << QStringList{"login", "--device-id", "d"} << service << profile << 64 << QByteArray()
            << "usage: kivctl login KEY [--device-id ID]\n";
        // The answer does hold the key, yet the output must show "(hidden)" in its place.
        QTest::newRow("key-info") << QStringList{"key-info", "hr4v9tzq"} << service
                                  << jsonAnswer(200,
                                                R"({"code":"HR4V9TZQ","label":"Семья","status":"active"})")
                                  << 0
                                  << QByteArray("{\n  \"code\": \"(hidden)\",\n  \"label\": \"Семья\",\n"
                                                "  \"status\": \"active\"\n}\n")
                                  << "";
        // Absent fields differ in the output: label becomes null and status an empty string, while
        // code reads "(hidden)" even though the answer had none.
        QTest::newRow("key-info without label")
            << QStringList{"key-info", "hr4v9tzq"} << service << jsonAnswer(200, "{}") << 0
            << QByteArray("{\n  \"code\": \"(hidden)\",\n  \"label\": null,\n  \"status\": \"\"\n}\n") << "";
        // A marker for runs, which then checks only how the message begins and that it is one
        // line.
        QTest::newRow("key-info, answer not JSON")
            << QStringList{"key-info", "hr4v9tzq"} << service << jsonAnswer(200, "<html>Kiv</html>") << 1
            << QByteArray() << "{not JSON}";
        // The body has no statusMessage to quote, so the HTTP status stands in for it.
        QTest::newRow("key-info, error page")
            << QStringList{"key-info", "hr4v9tzq"} << service << jsonAnswer(502, "<html>Bad gateway</html>")
            << 1 << QByteArray() << "Exception: HTTP 502\n";
    }

    void runs() {
        QFETCH(QStringList, args);
        QFETCH(QString, serviceUrl);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QString, error);
        TestService testService;
        // Both paths get the same answer, so a row need not say which one its command asks.
        testService.script(QStringLiteral("/api/profile"), answer);
        testService.script(QStringLiteral("/api/key-info"), answer);

        QByteArray out;
        QString err;
        const int code = runKivctl(args, serviceUrl.replace("{service}", testService.baseUrl()), out, err);
        QCOMPARE(code, exitCode);
        QCOMPARE(out, output);
        if (error == "{not JSON}")
            QVERIFY2(err.startsWith("The service's answer is not JSON") && err.count('\n') == 1,
                     qPrintable(err));
        else
            QCOMPARE(err, error);
        // The key is looked for in upper case, the form in which login sends it.
        QVERIFY(!out.contains("HR4V9TZQ") && !err.contains("HR4V9TZQ"));
        // Wrong usage and a refused URL must be found before anything goes out to the service.
        if (exitCode == 2 || exitCode == 64)
            QVERIFY(testService.requests().isEmpty());
    }

    void loginSendsTheKeyAndADeviceId() {
        TestService testService;
        testService.script(QStringLiteral("/api/profile"), jsonAnswer(200, dataFile("profile-sample.json")));
        QByteArray out;
        QString err;
        QCOMPARE(runKivctl({"login", "hr4v9tzq"}, testService.baseUrl(), out, err), 0);

        const auto requests = testService.requests(QStringLiteral("/api/profile"));
        // The count is checked first, so that requests[0] below exists.
        QCOMPARE(requests.size(), 1);
        const auto body = nlohmann::ordered_json::parse(requests[0].body.toStdString());
        QCOMPARE(body["code"], "HR4V9TZQ");
        // The 4 that opens the third group marks a random UUID, and 8, 9, a or b opening the
        // fourth marks the standard variant. Only lower-case digits match.
        const QRegularExpression uuid4(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY(uuid4.match(QString::fromStdString(body["deviceId"].get<std::string>())).hasMatch());
        QCOMPARE(body["deviceName"], "windows-desktop");
    }

private:
    // Runs kivctl while this process keeps serving the test service.
    static int runKivctl(const QStringList& args, const QString& serviceUrl, QByteArray& out, QString& err) {
        QProcess kivctl;
        // setProcessEnvironment replaces everything the child would inherit, so the copy starts
        // from this process's own variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KIV_SERVICE_URL"), serviceUrl);
        kivctl.setProcessEnvironment(environment);
        // The spy is connected before the start, so the end of a quick run cannot be missed. Its
        // wait turns this thread's event loop, which waitForFinished would block.
        QSignalSpy finished(&kivctl, &QProcess::finished);
        kivctl.start(QStringLiteral(KIVCTL_PATH), args);
        // No row expects -1, so a timeout fails the caller's comparison. Both outputs stay as they
        // were, and the QProcess destructor kills the child.
        if (!finished.wait(20000))
            return -1;
        out = kivctl.readAllStandardOutput();
        err = QString::fromUtf8(kivctl.readAllStandardError());
        return kivctl.exitCode();
    }
};

QTEST_GUILESS_MAIN(TestKivctlService)
#include "tst_kivctl_service.moc"
