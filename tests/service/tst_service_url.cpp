/*
 * Checks how the service's address is taken from the KIV_SERVICE_URL environment variable, with
 * the value set at build time as the fallback. Each case passes in its own QProcessEnvironment, so
 * the variables of the running process play no part. An accepted URL comes back as a base without
 * trailing slash and as a bare host; a refused one makes serviceBaseUrl() throw ServiceUrlError.
 */
#include "service/service_url.h"

#include <QtTest>

class TestServiceUrl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildSettingWithoutVariable_data();
    void buildSettingWithoutVariable();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

static QProcessEnvironment withServiceUrl(const QString& url) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("KIV_SERVICE_URL"), url);
    return environment;
}

void TestServiceUrl::buildSettingWithoutVariable_data() {
    QTest::addColumn<QProcessEnvironment>("environment");
    QTest::newRow("unset") << QProcessEnvironment();
    // An empty variable counts as unset; it is not refused as a URL without a scheme.
    QTest::newRow("empty") << withServiceUrl(QString());
}

void TestServiceUrl::buildSettingWithoutVariable() {
    QFETCH(QProcessEnvironment, environment);
    // Unquoted, KIV_SERVICE_URL is a macro holding the built-in URL; the environment variable of
    // the same name is the quoted one in withServiceUrl().
    QCOMPARE(serviceBaseUrl(environment), QStringLiteral(KIV_SERVICE_URL));
    QCOMPARE(serviceHost(environment), QUrl(QStringLiteral(KIV_SERVICE_URL)).host());
}

void TestServiceUrl::accepted_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("host");
    QTest::newRow("https") << "https://vpn.example.org"
                           << "https://vpn.example.org"
                           << "vpn.example.org";
    QTest::newRow("trailing slash dropped") << "https://vpn.example.org/"
                                            << "https://vpn.example.org"
                                            << "vpn.example.org";
    // Only the last slash goes: the base keeps port and path, while the host has neither.
    QTest::newRow("https with port and path") << "https://vpn.example.org:8443/kiv/"
                                              << "https://vpn.example.org:8443/kiv"
                                              << "vpn.example.org";
    QTest::newRow("http localhost") << "http://localhost:8080"
                                    << "http://localhost:8080"
                                    << "localhost";
    QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:41234"
                                    << "http://127.0.0.1:41234"
                                    << "127.0.0.1";
    QTest::newRow("http 127.8.9.10") << "http://127.8.9.10"
                                     << "http://127.8.9.10"
                                     << "127.8.9.10";
    // The brackets belong to the URL form of an IPv6 address: the base keeps them, the host comes
    // without.
    QTest::newRow("http ::1") << "http://[::1]:9000/"
                              << "http://[::1]:9000"
                              << "::1";
}

void TestServiceUrl::accepted() {
    QFETCH(QString, url);
    QFETCH(QString, base);
    QFETCH(QString, host);
    QCOMPARE(serviceBaseUrl(withServiceUrl(url)), base);
    QCOMPARE(serviceHost(withServiceUrl(url)), host);
}

void TestServiceUrl::refused_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");
    QTest::newRow("http elsewhere") << "http://example.com"
                                    << "plain http is allowed only for";
    // A private address is not loopback, so it gets no exception from https.
    QTest::newRow("http private address") << "http://192.168.1.10"
                                          << "plain http is allowed only for";
    // Starts like a loopback address but is an ordinary domain name, so checking only the start of
    // the host would let it through.
    QTest::newRow("http host named like loopback") << "http://127.0.0.1.example.com"
                                                   << "plain http is allowed only for";
    QTest::newRow("other scheme") << "ftp://vpn.example.org"
                                  << "the scheme must be https";
    // Without a scheme the text parses as a path and has no host either; the scheme is the reason
    // that must be named.
    QTest::newRow("no scheme") << "vpn.example.org"
                               << "the scheme must be https";
    QTest::newRow("no host") << "https:///api"
                             << "no host";
    QTest::newRow("query") << "https://vpn.example.org/?a=1"
                           << "query or fragment";
}

void TestServiceUrl::refused() {
    QFETCH(QString, url);
    QFETCH(QString, reason);
    try {
        serviceBaseUrl(withServiceUrl(url));
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test too.
        QFAIL("the URL was accepted");
    } catch (const ServiceUrlError& error) {
        const QString message = QString::fromUtf8(error.what());
        // The message must name the variable and repeat the URL as it was given, so a user can
        // tell which setting to correct.
        QVERIFY2(message.startsWith("KIV_SERVICE_URL=" + url + " is refused"), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
}

QTEST_GUILESS_MAIN(TestServiceUrl)
#include "tst_service_url.moc"
