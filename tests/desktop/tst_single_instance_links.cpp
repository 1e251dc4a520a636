#include "core/wait_for.h"
#include "desktop/single_instance_links.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

class SingleInstanceLinksTest : public QObject {
    Q_OBJECT

    static QString uniqueName() {
        return QStringLiteral("kiv-test-") + QUuid::createUuid().toString(QUuid::Id128);
    }

private Q_SLOTS:
    void linkInArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{"kiv.exe"} << QString();
        QTest::newRow("a link") << QStringList{"kiv.exe", "kiv://AB12CD34"} << "kiv://AB12CD34";
        QTest::newRow("upper-case scheme")
            << QStringList{"kiv.exe", "KIV:?code=ab12-cd34"} << "KIV:?code=ab12-cd34";
        QTest::newRow("another scheme") << QStringList{"kiv.exe", "https://x.example/AB12CD34"} << QString();
    }

    void linkInArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const std::optional<QUrl> link = SingleInstanceLinks::linkInArguments(arguments);
        QCOMPARE(link.value_or(QUrl()), expected.isEmpty() ? QUrl() : QUrl(expected));
    }

    void secondStartHandsItsLinkToTheFirst() {
        const QString name = uniqueName();
        auto first = SingleInstanceLinks::claim(name, {"kiv", "kiv://FIRST234"});
        QVERIFY(first);
        QCOMPARE(waitForTask(first->initialLink()), QUrl(QStringLiteral("kiv://FIRST234")));
        QSignalSpy arrived(first.get(), &DeepLinkSource::linkArrived);

        // The second start runs in its own process in life; here the first one's socket must serve it
        // while the second waits, so it runs off the test's thread.
        std::unique_ptr<SingleInstanceLinks> second;
        QThread* thread = QThread::create([&] {
            second = SingleInstanceLinks::claim(name, {"kiv", "kiv://SECOND23"});
        });
        thread->start();
        QTRY_COMPARE(arrived.count(), 1);
        QVERIFY(thread->wait(5000));
        delete thread;
        QVERIFY(!second);
        QCOMPARE(arrived.first().first().toUrl(), QUrl(QStringLiteral("kiv://SECOND23")));
    }

    void foreignDataIsIgnored() {
        const QString name = uniqueName();
        auto first = SingleInstanceLinks::claim(name, {"kiv"});
        QVERIFY(first);
        QSignalSpy arrived(first.get(), &DeepLinkSource::linkArrived);
        QLocalSocket other;
        other.connectToServer(name);
        QVERIFY(other.waitForConnected(2000));
        other.write("https://evil.example/AB12CD34\nkiv://GOOD2345\n");
        QTRY_COMPARE(arrived.count(), 1);
        QCOMPARE(arrived.first().first().toUrl(), QUrl(QStringLiteral("kiv://GOOD2345")));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceLinksTest)
#include "tst_single_instance_links.moc"
