#include "platform/environment_overrides.h"

#include <QtTest>

// A process an administrator's rights run takes no plugin path, service, demo folder or tools from the
// user's environment; one that is trusted keeps them all.
class EnvironmentOverridesTest : public QObject {
    Q_OBJECT

    const QStringList names{"QT_PLUGIN_PATH",    "QT_QPA_PLATFORM_PLUGIN_PATH",
                            "QML_IMPORT_PATH",   "QML2_IMPORT_PATH",
                            "KIV_SERVICE_URL",   "KIV_DEMO",
                            "KIV_PLATFORM_TOOLS"};

    void setAll() {
        for (const QString& name : names)
            qputenv(name.toLatin1().constData(), "/tmp/elsewhere");
        qputenv("QT_LOGGING_RULES", "kiv.*=true");
    }

private Q_SLOTS:
    void untrustedDropsEveryOverride() {
        setAll();
        QCOMPARE(dropEnvironmentOverrides(false), names);
        for (const QString& name : names)
            QVERIFY2(!qEnvironmentVariableIsSet(name.toLatin1().constData()), qPrintable(name));
        QVERIFY(qEnvironmentVariableIsSet("QT_LOGGING_RULES"));
        QVERIFY(dropEnvironmentOverrides(false).isEmpty());
    }

    void trustedKeepsThem() {
        setAll();
        QVERIFY(dropEnvironmentOverrides(true).isEmpty());
        for (const QString& name : names)
            QCOMPARE(qgetenv(name.toLatin1().constData()), QByteArray("/tmp/elsewhere"));
        // Never elevated here: tests, kivctl and the client keep their overrides.
        QVERIFY(environmentOverridesTrusted());
    }
};

QTEST_GUILESS_MAIN(EnvironmentOverridesTest)
#include "tst_environment_overrides.moc"
