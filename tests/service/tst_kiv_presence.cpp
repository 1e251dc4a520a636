/*
 * Runs a KivPresenceReporter against a local TestService that plays both the traffic source and
 * the presence endpoint, then judges it by the requests the service recorded. A reporter test
 * scripts the traffic answers, starts the reporter on shortened timing, waits for enough requests
 * or time, ends it and reads the recorded reports back. The default timings and the HTTP client's
 * proxy setting are checked on their own, with no traffic.
 */
#include "service/direct_http_client.h"
#include "service/kiv_presence.h"
#include "core/wait_for.h"
#include "support/json_compare.h"
#include "support/test_service.h"

#include <QCoroTask>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace {

const QString kPresence = QStringLiteral("/api/presence");
const QString kTraffic = QStringLiteral("/traffic");

// Reports are left to the test unless it asks for them.
PresenceTiming quickTiming() {
    // connectLimit and finalReportLimit are not set here and keep their defaults of 8 s and 800
    // ms.
    PresenceTiming timing;
    timing.sampleInterval = 50ms;
    // With both report times at 60 s no periodic report falls due while a test runs, so the one
    // recorded is the final report from stop(true). Tests about periodic reports shorten these.
    timing.reportInterval = 60s;
    timing.firstReportDelay = 60s;
    // A read that stalls ends after at most 150 ms for the head and 150 ms for the first line.
    // Together that is 300 ms, and the 400 ms wait in trafficAnswers() depends on staying above
    // it.
    timing.headLimit = 150ms;
    timing.firstLineLimit = 150ms;
    timing.reportLimit = 1s;
    return timing;
}

ScriptedAnswer trafficStream(const QByteArray& lines) {
    ScriptedAnswer answer;
    answer.body = lines;
    // This sets a stream apart from a plain answer whose body ends. The same JSON without a line
    // break gives rates when the body ended and none when it is streamed.
    answer.streamEvery = 50ms;
    return answer;
}

ScriptedAnswer status(int code) {
    ScriptedAnswer answer;
    answer.status = code;
    answer.contentType.clear();
    return answer;
}

QString closedPortUrl() {
    // Port 0 lets the system pick a free port. The probe closes as the function returns, after
    // serverPort() was read, so the URL names a port that was valid but no longer has a listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1/traffic").arg(probe.serverPort());
}

nlohmann::ordered_json bodyOf(const RecordedRequest& request) {
    // parse() throws on a body that is not JSON. A missing key read with [] from the returned
    // object gives null, which equals none of the numbers or booleans expected here.
    return nlohmann::ordered_json::parse(request.body.toStdString());
}

} // namespace

class TestKivPresence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void timingDefaults();
    void finalReportCarriesTheWindowAverages();
    void periodicReportStartsANewWindow();
    void reportsAtFirstDelayThenEveryInterval();
    void nothingReported_data();
    void nothingReported();
    void trafficAnswers_data();
    void trafficAnswers();
    void unreachableControlApiReportsZeros();
    void controlSecretOnlyOnTrafficReads_data();
    void controlSecretOnlyOnTrafficReads();
    void directClientBypassesEveryProxy();

private:
    std::unique_ptr<TestService> m_service;
};

// Qt Test calls this before each test function and each data row, so every one starts with a new
// service, no recorded requests and presence reports answered with 204.
void TestKivPresence::init() {
    m_service = std::make_unique<TestService>();
    m_service->script(kPresence, status(204));
}

void TestKivPresence::timingDefaults() {
    // The reporter tests run on shortened timing, so a change to a default such as reportInterval
    // would show only here.
    const PresenceTiming timing;
    QCOMPARE(timing.sampleInterval, 1s);
    QCOMPARE(timing.reportInterval, 15s);
    QCOMPARE(timing.firstReportDelay, 2s);
    QCOMPARE(timing.connectLimit, 8s);
    QCOMPARE(timing.headLimit, 2s);
    QCOMPARE(timing.firstLineLimit, 2s);
    QCOMPARE(timing.reportLimit, 3s);
    QCOMPARE(timing.finalReportLimit, 800ms);
    QCOMPARE(QString::fromLatin1(KivPresenceReporter::defaultTrafficUrl),
             QStringLiteral("http://127.0.0.1:9090/traffic"));
}

void TestKivPresence::finalReportCarriesTheWindowAverages() {
    // Two reads give rates and the third fails. The averages are (1000.4 + 1001) / 2 = 1000.7 and
    // (2 + 3) / 2 = 2.5, reported rounded as 1001 and 3; truncating would give 1000 and 2. If the
    // 503 counted as a read of zeros, up would drop to about 667.
    m_service->script(kTraffic, {trafficStream("{\"up\":1000.4,\"down\":2}\n"),
                                 trafficStream("{\"up\":1001,\"down\":3}\n"), status(503)});
    KivPresenceReporter reporter(m_service->baseUrl(), {}, quickTiming(), m_service->baseUrl() + kTraffic);
    // The code goes in with spaces around it and in lower case, and must be reported as AB12CD34.
    reporter.start(QStringLiteral("  ab12cd34 "), QStringLiteral("device-1"));
    // By the fourth read all three scripted answers have been handed out, so the failed one has
    // had its chance to spoil the averages.
    QTRY_VERIFY(m_service->requests(kTraffic).size() >= 4);
    waitForTask(reporter.stop(true));

    const auto reports = m_service->requests(kPresence);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0].method, QByteArray("POST"));
    // Compared as raw bytes rather than parsed JSON, which also fixes the order of the keys and
    // the whole-number form of the rates. connected is false because this report marks the end of
    // the session.
    QCOMPARE(reports[0].body,
             QByteArray(R"({"code":"AB12CD34","deviceId":"device-1","deviceName":"windows-desktop",)"
                        R"("connected":false,"upBps":1001,"downBps":3})"));
    QCOMPARE(reports[0].header("content-type"), QByteArray("application/json"));
    QVERIFY(!reports[0].hasHeader("authorization"));
}

void TestKivPresence::periodicReportStartsANewWindow() {
    m_service->script(kTraffic, {trafficStream("{\"up\":1000.4,\"down\":2}\n"),
                                 trafficStream("{\"up\":1001,\"down\":3}\n"), status(503)});
    PresenceTiming timing = quickTiming();
    // Leaves room for several reads, 50 ms apart, so both good samples fall into the first window.
    // reportInterval stays at 60 s, so the second report can only come from stop(true).
    timing.firstReportDelay = 600ms;
    KivPresenceReporter reporter(m_service->baseUrl(), {}, timing, m_service->baseUrl() + kTraffic);
    reporter.start(QStringLiteral("AB12CD34"), QStringLiteral("device-1"));
    QTRY_COMPARE(m_service->requests(kPresence).size(), 1);
    waitForTask(reporter.stop(true));

    const auto reports = m_service->requests(kPresence);
    QCOMPARE(reports.size(), 2);
    QCOMPARE(bodyOf(reports[0])["connected"], true);
    QCOMPARE(bodyOf(reports[0])["upBps"], 1001);
    QCOMPARE(bodyOf(reports[0])["downBps"], 3);
    QCOMPARE(bodyOf(reports[1])["connected"], false);
    // The first report emptied the window and the reads since then got 503, so there is nothing
    // left to average. Zeros here show that 1001 and 3 were not carried over.
    QCOMPARE(bodyOf(reports[1])["upBps"], 0);
    QCOMPARE(bodyOf(reports[1])["downBps"], 0);
}

void TestKivPresence::reportsAtFirstDelayThenEveryInterval() {
    m_service->script(kTraffic, trafficStream("{\"up\":10,\"down\":20}\n"));
    PresenceTiming timing = quickTiming();
    timing.firstReportDelay = 200ms;
    timing.reportInterval = 1000ms;
    KivPresenceReporter reporter(m_service->baseUrl(), {}, timing, m_service->baseUrl() + kTraffic);
    // Taken before start(), so each measured time includes the reporter's whole delay.
    const auto started = std::chrono::steady_clock::now();
    reporter.start(QStringLiteral("AB12CD34"), QStringLiteral("device-1"));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->requests(kPresence).size() >= 3, 5000);
    // stop(false) sends no final report, so all the recorded ones are periodic and must say
    // connected.
    waitForTask(reporter.stop(false));

    const auto reports = m_service->requests(kPresence);
    const auto since = [&](int i) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(reports[i].receivedAt - started);
    };
    // The windows leave up to a second for a slow machine, yet a skipped interval still fails: it
    // would bring the second report at 2000 ms or later, outside its window.
    QVERIFY2(since(0) >= 200ms && since(0) < 1000ms, qPrintable(QString::number(since(0).count())));
    QVERIFY2(since(1) >= 1000ms && since(1) < 2000ms, qPrintable(QString::number(since(1).count())));
    QVERIFY2(since(2) >= 2000ms && since(2) < 3000ms, qPrintable(QString::number(since(2).count())));
    for (const auto& report : reports) {
        QCOMPARE(bodyOf(report)["connected"], true);
        // Every sample is the same, so the average is 10 and 20 however many reads fall into a
        // window; a window without any read would show zeros.
        QCOMPARE(bodyOf(report)["upBps"], 10);
        QCOMPARE(bodyOf(report)["downBps"], 20);
    }
}

void TestKivPresence::nothingReported_data() {
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("ending");
    // Even when asked for a final report, a reporter that was never started has no session to end
    // and must stay silent.
    QTest::newRow("never started, stop with final report") << false << "stop(true)";
    QTest::newRow("stopped before the first report") << true << "stop(false)";
    QTest::newRow("disposed before the first report") << true << "dispose";
}

void TestKivPresence::nothingReported() {
    QFETCH(bool, start);
    QFETCH(QString, ending);
    m_service->script(kTraffic, trafficStream("{\"up\":10,\"down\":20}\n"));
    PresenceTiming timing = quickTiming();
    timing.firstReportDelay = 200ms;
    timing.reportInterval = 300ms;
    KivPresenceReporter reporter(m_service->baseUrl(), {}, timing, m_service->baseUrl() + kTraffic);
    if (start)
        reporter.start(QStringLiteral("AB12CD34"), QStringLiteral("device-1"));
    if (ending == "dispose")
        reporter.dispose();
    else
        waitForTask(reporter.stop(ending == "stop(true)"));
    // Longer than the first delay plus one interval, 200 + 300 = 500 ms, so a timer left running
    // would have sent a report by now.
    QTest::qWait(600);
    QCOMPARE(m_service->requests(kPresence).size(), 0);
    // Ending right after start() must hold back the reads too: not even the first one may reach
    // the service.
    QCOMPARE(m_service->requests(kTraffic).size(), 0);
}

void TestKivPresence::trafficAnswers_data() {
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<int>("upBps");
    QTest::addColumn<int>("downBps");
    // streamEvery is left unset, so the body ends after this text and its end completes the line.
    ScriptedAnswer ended;
    ended.body = R"({"up":700,"down":300})";
    ScriptedAnswer lateHead = trafficStream("{\"up\":700,\"down\":300}\n");
    // Well past the 150 ms headLimit, so the read gives up before the valid rates arrive.
    lateHead.headDelay = 1s;
    ScriptedAnswer failing = trafficStream("{\"up\":700,\"down\":300}\n");
    // The body is the same valid line as in the first row, so only the status can be the cause of
    // the zeros.
    failing.status = 503;

    QTest::newRow("stream") << trafficStream("{\"up\":700,\"down\":300}\n") << 700 << 300;
    QTest::newRow("only the first line")
        << trafficStream("{\"up\":700,\"down\":300}\n{\"up\":1,\"down\":1}\n") << 700 << 300;
    QTest::newRow("missing and null rates are 0")
        << trafficStream("{\"up\":700,\"down\":null}\n{\"down\":5}\n") << 700 << 0;
    QTest::newRow("ended body without line break") << ended << 700 << 300;
    QTest::newRow("status other than 200") << failing << 0 << 0;
    QTest::newRow("head too late") << lateHead << 0 << 0;
    // The text of the ended row, but streamed: the line break never comes, and the read runs out
    // at firstLineLimit.
    QTest::newRow("no complete first line") << trafficStream(R"({"up":700,"down":300})") << 0 << 0;
    QTest::newRow("line not an object") << trafficStream("[700,300]\n") << 0 << 0;
    // A number in quotes is not converted. The whole line is refused, so down is 0 as well
    // although its 300 is well formed.
    QTest::newRow("rate as text") << trafficStream("{\"up\":\"700\",\"down\":300}\n") << 0 << 0;
    QTest::newRow("line not JSON") << trafficStream("up=700 down=300\n") << 0 << 0;
    // The byte 0xff cannot occur in UTF-8. It stands outside the two rates, yet the whole line is
    // refused.
    QTest::newRow("malformed UTF-8") << trafficStream("{\"up\":700,\"down\":300,\"n\":\"\xff\"}\n") << 0 << 0;
}

void TestKivPresence::trafficAnswers() {
    QFETCH(ScriptedAnswer, answer);
    QFETCH(int, upBps);
    QFETCH(int, downBps);
    m_service->script(kTraffic, answer);
    KivPresenceReporter reporter(m_service->baseUrl(), {}, quickTiming(), m_service->baseUrl() + kTraffic);
    QList<std::pair<double, double>> heard;
    // Set before start(), so that the first read is heard as well.
    reporter.onRates = [&heard](TrafficRates rates) { heard.append({rates.up, rates.down}); };
    reporter.start(QStringLiteral("AB12CD34"), QStringLiteral("device-1"));
    QTRY_VERIFY(m_service->requests(kTraffic).size() >= 2);
    // Long enough for the first reads to finish, by answer or by time limit.
    QTest::qWait(400);
    waitForTask(reporter.stop(true));

    const auto reports = m_service->requests(kPresence);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(bodyOf(reports[0])["upBps"], upBps);
    QCOMPARE(bodyOf(reports[0])["downBps"], downBps);
    // Each read that gave rates is heard as it came; a failed read is not heard as zeros.
    const bool readFailed = upBps == 0 && downBps == 0;
    // The rows with a failed read are those expecting 0 for both rates. A single 0, as in the row
    // with 700 and 0, still belongs to a read that worked and must be heard.
    QCOMPARE(heard.isEmpty(), readFailed);
    if (!readFailed)
        QCOMPARE(heard.first(), std::make_pair(double(upBps), double(downBps)));
}

void TestKivPresence::unreachableControlApiReportsZeros() {
    // No traffic read can succeed here, yet both the periodic report at 300 ms and the final one
    // must go out: failing reads turn into zeros and do not hold back presence.
    PresenceTiming timing = quickTiming();
    timing.firstReportDelay = 300ms;
    KivPresenceReporter reporter(m_service->baseUrl(), {}, timing, closedPortUrl());
    reporter.start(QStringLiteral("AB12CD34"), QStringLiteral("device-1"));
    QTRY_COMPARE(m_service->requests(kPresence).size(), 1);
    waitForTask(reporter.stop(true));

    const auto reports = m_service->requests(kPresence);
    QCOMPARE(reports.size(), 2);
    for (const auto& report : reports) {
        QCOMPARE(bodyOf(report)["upBps"], 0);
        QCOMPARE(bodyOf(report)["downBps"], 0);
    }
}

void TestKivPresence::controlSecretOnlyOnTrafficReads_data() {
    QTest::addColumn<QString>("secret");
    QTest::addColumn<int>("upBps");
    QTest::newRow("the engine's secret") << "s3cret" << 10;
    QTest::newRow("another secret") << "other" << 0;
    QTest::newRow("no secret") << "" << 0;
}

void TestKivPresence::controlSecretOnlyOnTrafficReads() {
    QFETCH(QString, secret);
    QFETCH(int, upBps);
    ScriptedAnswer traffic = trafficStream("{\"up\":10,\"down\":20}\n");
    // The service gives out the rates only for this bearer token, so the rows with another secret
    // or none end with upBps 0.
    traffic.bearer = "s3cret";
    m_service->script(kTraffic, traffic);
    KivPresenceReporter reporter(
        m_service->baseUrl(), [secret] { return secret; }, quickTiming(), m_service->baseUrl() + kTraffic);
    reporter.start(QStringLiteral("AB12CD34"), QStringLiteral("device-1"));
    QTRY_VERIFY(m_service->requests(kTraffic).size() >= 2);
    QTest::qWait(200);
    waitForTask(reporter.stop(true));

    const auto reads = m_service->requests(kTraffic);
    QCOMPARE(reads[0].method, QByteArray("GET"));
    QCOMPARE(reads[0].header("authorization"), secret.isEmpty() ? QByteArray() : "Bearer " + secret.toUtf8());
    // An empty header value would also pass the comparison above, so its absence is checked
    // separately.
    QCOMPARE(reads[0].hasHeader("authorization"), !secret.isEmpty());
    const auto reports = m_service->requests(kPresence);
    QCOMPARE(reports.size(), 1);
    // The secret is meant for the traffic URL alone and must show up neither in the report's
    // headers nor in its body.
    QVERIFY(!reports[0].hasHeader("authorization"));
    QVERIFY(!reports[0].body.contains("s3cret"));
    QCOMPARE(bodyOf(reports[0])["upBps"], upBps);
}

void TestKivPresence::directClientBypassesEveryProxy() {
    // Qt itself never proxies loopback addresses, so a request to a local test service cannot show a proxy
    // being used; what keeps the service's reports off every proxy is the client's own setting.
    qputenv("http_proxy", "http://127.0.0.1:9");
    qputenv("https_proxy", "http://127.0.0.1:9");
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // These settings hold for the whole process, and a failing QCOMPARE returns early, so a scope
    // guard puts them back on every way out.
    const auto restore = qScopeGuard([] {
        qunsetenv("http_proxy");
        qunsetenv("https_proxy");
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::DefaultProxy);
    });
    // This first check proves that the setup works: without a proxy in force for an outside host,
    // the NoProxy check below would show nothing. The query only asks which proxy applies; no
    // request is sent.
    const QNetworkProxyQuery service(QUrl(QStringLiteral("https://vpn.example.org/api/presence")));
    QCOMPARE(QNetworkProxyFactory::proxyForQuery(service).first().type(), QNetworkProxy::HttpProxy);
    // A network manager without a proxy of its own falls back on the application proxy, so the
    // client passes only if it carries NoProxy itself.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));

    const auto client = directHttpClient(8s);
    QCOMPARE(client->proxy().type(), QNetworkProxy::NoProxy);
    // The 8 s limit must arrive as the client's transfer timeout, given here in milliseconds.
    QCOMPARE(client->transferTimeout(), 8000);
}

QTEST_GUILESS_MAIN(TestKivPresence)
#include "tst_kiv_presence.moc"
