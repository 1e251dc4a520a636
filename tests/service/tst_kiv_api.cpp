/*
 * Makes KivApi calls against a local HTTP service and checks the requests sent, the answers
 * understood and the text of each failure. A test scripts an answer for a path, runs the call to
 * its end with waitForTask, and then compares the result or the requests the service recorded. A
 * new service is made before each test and data row, so scripts and recorded requests do not carry
 * over. Failures pass through failureOf, which turns an exception into the text to compare, and
 * for the time limits a service that stays silent takes the place of the scripted one.
 */
#include "service/kiv_api.h"
#include "core/failure.h"
#include "core/wait_for.h"
#include "support/silent_service.h"
#include "support/test_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kProfile = QStringLiteral("/api/profile");
const QString kKeyInfo = QStringLiteral("/api/key-info");

// Fields not set here, such as headDelay, keep their defaults; a row that needs them changes the
// returned value.
ScriptedAnswer answer(int status, const QByteArray& contentType, const QByteArray& body) {
    ScriptedAnswer scripted;
    scripted.status = status;
    scripted.contentType = contentType;
    scripted.body = body;
    return scripted;
}

QByteArray sampleProfile() {
    QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/profile-sample.json"));
    // A file that cannot be opened gives an empty body, which makes the tests using it fail, since
    // an empty answer is not JSON.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the call to its end; returns the failure's text, or empty when it succeeded.
QString failureOf(const KivApi& api, const QString& call) {
    try {
        // Any word other than "profile" stands for the key lookup; the tables write "key-info" for
        // it.
        if (call == "profile")
            waitForTask(api.fetchProfile(QStringLiteral("AB12CD34"), QStringLiteral("device-1")));
        else
            waitForTask(api.lookupKey(QStringLiteral("AB12CD34")));
        return {};
    } catch (const std::exception& failure) {
        return failureText(failure);
    }
}

} // namespace

class TestKivApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row. Assigning the
    // new service also destroys the previous one.
    void init() { m_service = std::make_unique<TestService>(); }
    void requests_data();
    void requests();
    void connectionPerCall();
    void profileAnswered_data();
    void profileAnswered();
    void keyInfoAnswered_data();
    void keyInfoAnswered();
    void failures_data();
    void failures();
    void transportFailure();
    void limitsDefaults();
    void callsEndAtTheirLimits_data();
    void callsEndAtTheirLimits();

private:
    std::unique_ptr<TestService> m_service;
};

void TestKivApi::requests_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // The body is compared byte for byte, so the order of the keys matters as well. The code typed
    // as " \tab12Cd34  " is sent as AB12CD34, trimmed and in capitals, while the device ID keeps
    // its spaces and its case.
    QTest::newRow("profile")
        << "profile" << kProfile
        << QByteArray(R"({"code":"AB12CD34","deviceId":" Device-1 ","deviceName":"windows-desktop"})");
    QTest::newRow("key info") << "key-info" << kKeyInfo << QByteArray(R"({"code":"AB12CD34"})");
}

void TestKivApi::requests() {
    QFETCH(QString, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // Both calls get the sample profile, since this test looks only at what was sent and needs an
    // answer that lets the call succeed.
    m_service->script(path, answer(200, "application/json", sampleProfile()));
    const KivApi api(m_service->baseUrl());
    if (call == "profile")
        waitForTask(api.fetchProfile(QStringLiteral(" \tab12Cd34  "), QStringLiteral(" Device-1 ")));
    else
        waitForTask(api.lookupKey(QStringLiteral(" \tab12Cd34  ")));

    const auto requests = m_service->requests();
    // One call makes one request, with no retry and nothing sent ahead of it.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].path, path);
    QCOMPARE(requests[0].body, body);
    int contentTypes = 0;
    // Header names are compared in lower case because HTTP ignores their case. The count makes
    // sure that Content-Type is neither missing nor sent twice.
    for (const auto& [name, value] : requests[0].headers) {
        // The key travels in the body alone and must not appear in a header of this kind.
        QVERIFY2(name.toLower() != "authorization", value.constData());
        if (name.toLower() == "content-type") {
            ++contentTypes;
            QCOMPARE(value, QByteArray("application/json"));
        }
    }
    QCOMPARE(contentTypes, 1);
}

void TestKivApi::connectionPerCall() {
    m_service->script(kKeyInfo, answer(200, "application/json", "{}"));
    const KivApi api(m_service->baseUrl());
    waitForTask(api.lookupKey(QStringLiteral("AB12CD34")));
    waitForTask(api.lookupKey(QStringLiteral("AB12CD34")));
    const auto requests = m_service->requests();
    QCOMPARE(requests.size(), 2);
    // The client's port identifies its connection. If the second call had reused a kept-alive
    // connection, the two ports would be equal.
    QVERIFY(requests[0].peerPort != requests[1].peerPort);
}

void TestKivApi::profileAnswered_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("200") << 200;
    QTest::newRow("201 counts as success") << 201;
}

void TestKivApi::profileAnswered() {
    QFETCH(int, status);
    m_service->script(kProfile, answer(status, "application/json", sampleProfile()));
    const KivApi api(m_service->baseUrl());
    const KivProfile profile =
        waitForTask(api.fetchProfile(QStringLiteral("hr4v9tzq"), QStringLiteral("device-1")));
    // The code is passed in small letters and comes out in capitals.
    QCOMPARE(profile.code, QStringLiteral("HR4V9TZQ"));
    QCOMPARE(profile.endpoints.size(), std::size_t(4));
}

void TestKivApi::keyInfoAnswered_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<QString>>("label");
    QTest::addColumn<QString>("status");
    // What the service leaves out is filled in: the code from the call, in capitals, no label, and
    // an empty status. A null counts as left out, as the next row shows.
    QTest::newRow("empty object") << QByteArray("{}") << "AB12CD34" << std::optional<QString>() << "";
    QTest::newRow("nulls") << QByteArray(R"({"code":null,"label":null,"status":null})") << "AB12CD34"
                           << std::optional<QString>() << "";
    // A code in the answer wins over the one asked for and is put in capitals too: zx98yw76
    // becomes ZX98YW76.
    QTest::newRow("all fields") << QByteArray(R"({"code":"zx98yw76","label":"Офис","status":"active"})")
                                << "ZX98YW76" << std::optional<QString>(QStringLiteral("Офис")) << "active";
    // Numbers and booleans are taken as text for the code and the status. The label is stricter: a
    // number there is a failure, as a row in failures_data shows.
    QTest::newRow("scalars as text") << QByteArray(R"({"code":12345678,"status":true})") << "12345678"
                                     << std::optional<QString>() << "true";
}

void TestKivApi::keyInfoAnswered() {
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(std::optional<QString>, label);
    QFETCH(QString, status);
    m_service->script(kKeyInfo, answer(200, "application/json", body));
    const KivApi api(m_service->baseUrl());
    // Asked in small letters, so the expected AB12CD34 proves the capitals as well as the
    // fallback.
    const KeyInfo info = waitForTask(api.lookupKey(QStringLiteral("ab12cd34")));
    QCOMPARE(info.code, code);
    QCOMPARE(info.label, label);
    QCOMPARE(info.status, status);
}

void TestKivApi::failures_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<ScriptedAnswer>("scripted");
    QTest::addColumn<QString>("failure"); // the failure's text; "...": only its beginning is compared

    const QByteArray json = "application/json";
    // The three dots leave open the parser's own detail, which follows the colon.
    const QString notJson = QStringLiteral("The service's answer is not JSON: ...");
    // For an error status the text is looked for in statusMessage, then in message, and last comes
    // the bare HTTP number.
    QTest::newRow("404, statusMessage before message")
        << "profile" << answer(404, json, R"({"statusMessage":"Ключ не найден","message":"m"})")
        << "Exception: Ключ не найден";
    QTest::newRow("404, statusMessage null")
        << "profile" << answer(404, json, R"({"statusMessage":null,"message":"m"})") << "Exception: m";
    QTest::newRow("404, empty object") << "key-info" << answer(404, json, "{}") << "Exception: HTTP 404";
    // The word is there but inside a list, and only the keys of an object are searched.
    QTest::newRow("404, list") << "profile" << answer(404, json, R"(["statusMessage"])")
                               << "Exception: HTTP 404";
    QTest::newRow("403, message not text")
        << "key-info" << answer(403, json, R"({"message":42})") << "Exception: 42";
    QTest::newRow("404, empty body") << "profile" << answer(404, json, "") << "Exception: HTTP 404";
    QTest::newRow("500, empty body") << "profile" << answer(500, json, "") << "Exception: HTTP 500";
    QTest::newRow("500, HTML") << "key-info"
                               << answer(500, "text/html", "<html><body>Bad gateway</body></html>")
                               << "Exception: HTTP 500";
    // On an error status a body that cannot be decoded must not hide the status, so the text falls
    // back to the number. The same bytes with status 200 give a decoding failure further down.
    QTest::newRow("502, malformed UTF-8")
        << "key-info" << answer(502, json, "{\"message\":\"caf\xe9\"}") << "Exception: HTTP 502";
    // An unknown charset is treated in the same way: it falls back to the number here and is a
    // failure of its own with status 200.
    QTest::newRow("503, unknown charset")
        << "profile" << answer(503, "application/json; charset=x-no-such", R"({"message":"m"})")
        << "Exception: HTTP 503";
    // 204 counts as success, so the body is read, and an empty one is not JSON.
    QTest::newRow("204, empty body") << "profile" << answer(204, json, "") << notJson;
    QTest::newRow("200, HTML") << "key-info" << answer(200, "text/html", "<html><body>Kiv</body></html>")
                               << notJson;
    // The answer parses, but it has the wrong type at the top; the text names the path and the
    // type found.
    QTest::newRow("200, list") << "profile" << answer(200, json, "[]")
                               << "The service's answer to /api/profile is not a JSON object but array";
    QTest::newRow("200, number") << "key-info" << answer(200, json, "7")
                                 << "The service's answer to /api/key-info is not a JSON object but number";
    // The port is a text instead of a number. The profile's own check rejects it, and its message
    // goes through without an "Exception: " in front.
    QTest::newRow("200, profile rejected")
        << "profile" << answer(200, json, R"({"endpoints":[{"id":"a","port":"443"}]})")
        << "profile key \"port\"...";
    QTest::newRow("200, label not text") << "key-info" << answer(200, json, R"({"label":5})")
                                         << "The key's \"label\" is not a string but number";
    // Text without a charset is read as Latin-1, where the single byte E9 is é. The same byte
    // would be malformed as UTF-8.
    QTest::newRow("Latin-1 without charset")
        << "profile" << answer(404, "text/plain", "{\"message\":\"caf\xe9\"}") << "Exception: café";
    QTest::newRow("Latin-1 without Content-Type")
        << "profile" << answer(404, "", "{\"message\":\"caf\xe9\"}") << "Exception: café";
    // A charset that is given goes before the UTF-8 otherwise used for application/json, and the
    // quotes around its name are allowed.
    QTest::newRow("charset given") << "key-info"
                                   << answer(404, "application/json; charset=\"ISO-8859-1\"",
                                             "{\"message\":\"caf\xe9\"}")
                                   << "Exception: café";
    // The opposite case: here the charset turns the Latin-1 default of text/plain into UTF-8, so
    // C3 A9 is one letter and not two.
    QTest::newRow("UTF-8 in text/plain with charset")
        << "key-info" << answer(404, "text/plain;charset=utf-8", "{\"message\":\"caf\xc3\xa9\"}")
        << "Exception: café";
    QTest::newRow("application/json is UTF-8")
        << "key-info" << answer(404, json, "{\"message\":\"caf\xc3\xa9\"}") << "Exception: café";
    QTest::newRow("malformed UTF-8") << "key-info" << answer(200, json, "{\"message\":\"caf\xe9\"}")
                                     << "The service's answer is not valid UTF-8 text";
    // In KOI8-R the bytes EB C9 D7 are the three letters К, и, в, so the charset is really
    // converted and not just accepted.
    QTest::newRow("other charset") << "key-info"
                                   << answer(404, "application/json; charset=koi8-r",
                                             "{\"message\":\"\xeb\xc9\xd7\"}")
                                   << "Exception: Кив";
    QTest::newRow("unknown charset") << "key-info"
                                     << answer(200, "application/json; charset=x-no-such",
                                               R"({"message":"m"})")
                                     << "The service answered in an unsupported charset: x-no-such";
}

void TestKivApi::failures() {
    QFETCH(QString, call);
    QFETCH(ScriptedAnswer, scripted);
    QFETCH(QString, failure);
    // Only the path of the call under test gets the answer.
    m_service->script(call == "profile" ? kProfile : kKeyInfo, scripted);
    const QString text = failureOf(KivApi(m_service->baseUrl()), call);
    // The dots are cut off before comparing, so "profile key \"port\"..." only has to match up to
    // the closing quote.
    if (failure.endsWith("..."))
        QVERIFY2(text.startsWith(failure.chopped(3)), qPrintable(text));
    else
        QCOMPARE(text, failure);
}

void TestKivApi::transportFailure() {
    // Listening for a moment finds a port that is free; once it is closed, a connection to it is
    // refused at once.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    const QString text = failureOf(KivApi(closed), QStringLiteral("profile"));
    // Only a part is compared, because the rest of the text comes from the network library.
    QVERIFY2(text.contains("Connection refused"), qPrintable(text));
}

void TestKivApi::limitsDefaults() {
    // The other tests shorten these values or do not depend on them, so the defaults are pinned
    // here. The largest answer is 4 MiB, or 4,194,304 bytes.
    const ServiceLimits limits;
    QCOMPARE(limits.connect, 15000ms);
    QCOMPARE(limits.idle, 20000ms);
    QCOMPARE(limits.answerBytes, 4 * 1024 * 1024);
}

// A black-holed network must not leave a call waiting for ever, and an answer must not grow without bound.
void TestKivApi::callsEndAtTheirLimits_data() {
    QTest::addColumn<QString>("service"); // "never connects", "never answers" or "scripted"
    QTest::addColumn<ScriptedAnswer>("scripted");
    QTest::addColumn<QString>("failure"); // empty: the call succeeds

    // The numbers in the expected texts are the limits set in the test below: 300 ms to connect,
    // 500 ms without a byte, 4096 bytes.
    QTest::newRow("the connection never completes")
        << "never connects" << ScriptedAnswer()
        << "Нет связи с сервисом Kiv: соединение не установлено за 300 мс. Проверь интернет и попробуй "
           "ещё раз.";
    QTest::newRow("connected, but no answer") << "never answers" << ScriptedAnswer()
                                              << "Сервис Kiv не отвечает: ни одного байта за 500 мс. "
                                                 "Попробуй ещё раз.";
    // With its two quotes the body has 5002 bytes, more than the 4096 allowed. It is a JSON string
    // and not an object, so the expected text also shows that the size is judged before the
    // content.
    ScriptedAnswer large = answer(200, "application/json", "\"" + QByteArray(5000, 'x') + "\"");
    QTest::newRow("an answer larger than allowed")
        << "scripted" << large << "Ответ сервиса Kiv больше 4096 байт: он отброшен.";
    ScriptedAnswer slow = answer(200, "application/json", "{}");
    // The wait of 200 ms stays below the idle limit of 500 ms, so the call has to succeed.
    slow.headDelay = 200ms;
    QTest::newRow("a slow answer within the idle limit") << "scripted" << slow << QString();
}

void TestKivApi::callsEndAtTheirLimits() {
    QFETCH(QString, service);
    QFETCH(ScriptedAnswer, scripted);
    QFETCH(QString, failure);
    ServiceLimits limits;
    limits.connect = 300ms;
    limits.idle = 500ms;
    limits.answerBytes = 4096;
    // Declared outside the branch because the silent service has to live until the call has ended.
    std::unique_ptr<SilentService> silent;
    QString baseUrl = m_service->baseUrl();
    if (service != QLatin1String("scripted")) {
        silent = std::make_unique<SilentService>(service == QLatin1String("never connects")
                                                     ? SilentService::Silence::NeverConnects
                                                     : SilentService::Silence::NeverAnswers);
        QVERIFY(silent->isValid());
        baseUrl = silent->baseUrl();
    }
    // Has no effect in the silent rows, where the call goes to another address.
    m_service->script(kKeyInfo, scripted);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(failureOf(KivApi(baseUrl, limits), QStringLiteral("key-info")), failure);
    // The bound of 10 s lies below the default limits of 15 s and 20 s, so a call that ignored the
    // limits passed in would be noticed.
    QVERIFY2(elapsed.elapsed() < 10000, "the call must end soon after its limit");
}

QTEST_GUILESS_MAIN(TestKivApi)
#include "tst_kiv_api.moc"
