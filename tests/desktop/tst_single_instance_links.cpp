/*
 * Exercises the hand-over between starts of the client that share one name. The first claim holds
 * the name and emits linkArrived for links sent to it, a later claim passes its link on and gets a
 * null pointer, and askRunningToExit blocks until the holder is gone. Both sides live in one
 * process here, so a caller that blocks runs on a worker thread while the test's event loop serves
 * the holder.
 */
#include "core/wait_for.h"
#include "desktop/single_instance_links.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace std::chrono_literals;

class SingleInstanceLinksTest : public QObject {
    Q_OBJECT

    static QString uniqueName() {
        // The random part keeps parallel or repeated runs from meeting each other's sockets. Id128
        // writes the UUID as 32 hex digits without braces or dashes, so the name stays plain.
        return QStringLiteral("kiv-test-") + QUuid::createUuid().toString(QUuid::Id128);
    }

private Q_SLOTS:
    void secondStartHandsItsLinkToTheFirst() {
        const QString name = uniqueName();
        auto first = SingleInstanceLinks::claim(name, QUrl(QStringLiteral("kiv://FIRST234")));
        QVERIFY(first);
        QCOMPARE(waitForTask(first->initialLink()), QUrl(QStringLiteral("kiv://FIRST234")));
        // Asking again gives the same link, not one taken by the first answer.
        QCOMPARE(waitForTask(first->initialLink()), QUrl(QStringLiteral("kiv://FIRST234")));
        QSignalSpy arrived(first.get(), &DeepLinkSource::linkArrived);

        // The second start runs in its own process in life; here the first one's socket must serve it
        // while the second waits, so it runs off the test's thread.
        std::unique_ptr<SingleInstanceLinks> second;
        // The lambda captures by reference, so name and second must outlive the thread, and second
        // may be read only after wait() has returned.
        QThread* thread = QThread::create(
            [&] { second = SingleInstanceLinks::claim(name, QUrl(QStringLiteral("kiv://SECOND23"))); });
        thread->start();
        // QTRY_COMPARE keeps the event loop turning, which lets the first instance read its
        // socket. Calling thread->wait() before this would block that loop while the second start
        // waits for it.
        QTRY_COMPARE(arrived.count(), 1);
        QVERIFY(thread->wait(5000));
        delete thread;
        QVERIFY(!second);
        QCOMPARE(arrived.first().first().toUrl(), QUrl(QStringLiteral("kiv://SECOND23")));
    }

    void foreignDataIsIgnored() {
        const QString name = uniqueName();
        auto first = SingleInstanceLinks::claim(name, std::nullopt);
        QVERIFY(first);
        QSignalSpy arrived(first.get(), &DeepLinkSource::linkArrived);
        QLocalSocket other;
        other.connectToServer(name);
        QVERIFY(other.waitForConnected(2000));
        // One write carries two lines. An arrival count of 1 together with GOOD2345 shows that the
        // foreign address was dropped without giving up the rest of the connection.
        other.write("https://evil.example/AB12CD34\nkiv://GOOD2345\n");
        QTRY_COMPARE(arrived.count(), 1);
        QCOMPARE(arrived.first().first().toUrl(), QUrl(QStringLiteral("kiv://GOOD2345")));
    }

    // After "Выйти" the ending client lets go of the name at once: the next start becomes the client.
    void aReleasedNameCanBeClaimedAgain() {
        const QString name = uniqueName();
        auto first = SingleInstanceLinks::claim(name, std::nullopt);
        QVERIFY(first);
        // The released object stays alive to the end of the test, so it is release() and not the
        // destructor that frees the name.
        first->release();
        auto next = SingleInstanceLinks::claim(name, QUrl(QStringLiteral("kiv://NEXT2345")));
        QVERIFY(next);
        QCOMPARE(waitForTask(next->initialLink()), QUrl(QStringLiteral("kiv://NEXT2345")));
    }

    void exitRequestWaitsUntilTheRunningClientHasEnded() {
        const QString name = uniqueName();
        auto running = SingleInstanceLinks::claim(name, std::nullopt);
        QVERIFY(running);
        QSignalSpy asked(running.get(), &DeepLinkSource::exitRequested);
        QVERIFY(!running->exitWasRequested());
        bool answered = false;
        QThread* asker =
            QThread::create([&] { answered = SingleInstanceLinks::askRunningToExit(name, 10s); });
        asker->start();
        QTRY_COMPARE(asked.count(), 1);
        // Kept for a controller that starts listening only later.
        QVERIFY(running->exitWasRequested());
        // The client lets go of its name early in its exit, and ends its process last.
        running->release();
        // The name is already free at this point, so an asker that watched only the name would
        // return within this pause and fail the next check.
        QTest::qWait(100);
        QVERIFY(asker->isRunning());
        // Destroying the object plays the part of the process ending, which is what the asker is
        // really waiting for.
        running.reset();
        QVERIFY(asker->wait(5000));
        delete asker;
        QVERIFY(answered);
    }

    void exitRequestWithoutARunningClientReturnsAtOnce() {
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!SingleInstanceLinks::askRunningToExit(uniqueName(), 10s));
        // Five seconds is half of the 10 s limit passed above, so a call that sat out its limit
        // would fail here.
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void userSecretIsKeptPrivateAndStable() {
        QTemporaryDir dir;
        // This subfolder does not exist yet, so the first call has to create it as well as the
        // token.
        const QString folder = dir.filePath(QStringLiteral("Kiv"));
        const QString token = userSecretToken(folder);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch(),
                 qPrintable(token));
        QCOMPARE(userSecretToken(folder), token);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The mask drops the owner's bits, which may differ by platform, and demands that no group
        // or other bit is left.
        QCOMPARE(QFile::permissions(folder + QStringLiteral("/instance-token")) & others,
                 QFileDevice::Permissions());
        QTemporaryDir other;
        QVERIFY(userSecretToken(other.path()) != token);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceLinksTest)
#include "tst_single_instance_links.moc"
