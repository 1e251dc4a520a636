#include "desktop/single_instance_links.h"
#include "ui/app_options.h"

#include <QProcess>
#include <QtTest>

// What a start's command line gives the toolkit and what it gives the link handler. The system puts the
// link into the registered command as it stands, so a link can bring words of its own; none of them may
// reach the toolkit, which loads plugins from paths its options name.
class LaunchArgumentsTest : public QObject {
    Q_OBJECT

    static const QUrl& refused() {
        static const QUrl bareScheme(QStringLiteral("kiv:"));
        return bareScheme;
    }

private Q_SLOTS:
    void split_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("toolkit");
        QTest::addColumn<QUrl>("link"); // empty: none
        const QStringList program{"kiv.exe"};
        const QUrl key(QStringLiteral("kiv://AB12CD34"));
        QTest::newRow("a link") << QStringList{"kiv.exe", "--", "kiv://AB12CD34"} << program << key;
        QTest::newRow("no link") << program << program << QUrl();
        QTest::newRow("nothing after --") << QStringList{"kiv.exe", "--"} << program << QUrl();
        QTest::newRow("options after --")
            << QStringList{"kiv.exe",   "--", "kiv://AB12CD34", "-platformpluginpath", "\\\\host\\share",
                           "-platform", "x"}
            << program << refused();
        QTest::newRow("an option alone after --")
            << QStringList{"kiv.exe", "--", "-platform"} << program << refused();
        QTest::newRow("a quote inside the link")
            << QStringList{"kiv.exe", "--", "kiv://AB12CD34\" -platform x"} << program << refused();
        QTest::newRow("a space inside the link")
            << QStringList{"kiv.exe", "--", "kiv://AB12 CD34"} << program << refused();
        QTest::newRow("a control character inside the link")
            << QStringList{"kiv.exe", "--", QStringLiteral("kiv://AB12\u0001CD34")} << program << refused();
        QTest::newRow("two links") << QStringList{"kiv.exe", "--", "kiv://AB12CD34", "kiv://EF56GH78"}
                                   << program << refused();
        QTest::newRow("another scheme after --")
            << QStringList{"kiv.exe", "--", "https://x.example/AB12CD34"} << program << refused();
        QTest::newRow("an option before --") << QStringList{"kiv.exe", "--hidden", "--", "kiv://AB12CD34"}
                                             << QStringList{"kiv.exe", "--hidden"} << key;
        QTest::newRow("a second -- belongs to the link's words")
            << QStringList{"kiv.exe", "--", "kiv://AB12CD34", "--", "-platform", "x"} << program << refused();
        QTest::newRow("typed without --")
            << QStringList{"kiv.exe", "kiv://AB12CD34"} << QStringList{"kiv.exe", "kiv://AB12CD34"} << key;
        QTest::newRow("typed, upper-case scheme")
            << QStringList{"kiv.exe", "KIV:?code=ab12-cd34"} << QStringList{"kiv.exe", "KIV:?code=ab12-cd34"}
            << QUrl(QStringLiteral("KIV:?code=ab12-cd34"));
        QTest::newRow("typed, another scheme")
            << QStringList{"kiv.exe", "https://x.example/AB12CD34"}
            << QStringList{"kiv.exe", "https://x.example/AB12CD34"} << QUrl();
    }
    void split() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, toolkit);
        QFETCH(QUrl, link);
        const LaunchArguments launch = LaunchArguments::split(arguments);
        QCOMPARE(launch.toolkit, toolkit);
        QCOMPARE(launch.link.value_or(QUrl()), link);
        QCOMPARE(!launch.refusal.isEmpty(), link == refused());
    }

    // Through the registered command, as the system builds it: a link that closes the quotes is refused
    // and none of its words reaches the toolkit or the client's options.
    void aCraftedLinkNeverBecomesAnOption() {
        const QString command = kivSchemeCommand(QStringLiteral("/opt/Kiv/kiv"));
        QCOMPARE(command, QStringLiteral("\"/opt/Kiv/kiv\" -- \"%1\""));
        const QString crafted = QStringLiteral("kiv://AB12CD34\" --screenshot \"/tmp/evil.png");
        const LaunchArguments launch = LaunchArguments::split(QProcess::splitCommand(command.arg(crafted)));
        QCOMPARE(launch.toolkit, QStringList{"/opt/Kiv/kiv"});
        QCOMPARE(launch.link, std::optional<QUrl>(refused()));
        QCommandLineParser parser;
        AppOptions::describe(parser);
        QVERIFY(parser.parse(launch.toolkit));
        QVERIFY(!AppOptions::read(parser).screenshot);
    }
};

QTEST_GUILESS_MAIN(LaunchArgumentsTest)
#include "tst_launch_arguments.moc"
