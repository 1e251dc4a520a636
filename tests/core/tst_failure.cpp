/*
 * Checks how a caught exception becomes display text and a kind, and that a failure escaping a
 * spawned coroutine reaches the reporter installed at that moment. The table-driven test throws
 * and captures a real exception, because failureText and failureKind take a std::exception_ptr.
 * The last test depends on the event loop, which the QTRY macros keep running while the two sleeps
 * expire.
 */
#include "core/failure.h"
#include "core/spawn.h"

#include <QCoroTimer>
#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

class FailureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kind comes from the failure's type and what it was made with, never from its text.
    void failureTextByKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<FailureKind>("expectedKind");
        QTest::newRow("state") << 0 << "Bad state: Порт занят" << FailureKind::Other;
        QTest::newRow("service") << 1 << "Exception: Key not found" << FailureKind::Other;
        QTest::newRow("other") << 2 << "socket closed" << FailureKind::Other;
        QTest::newRow("state, tunnel busy") << 3 << "Bad state: Порт занят" << FailureKind::TunnelBusy;
        QTest::newRow("state, engine did not start")
            << 4 << "Bad state: Порт занят" << FailureKind::EngineDidNotStart;
    }

    void failureTextByKind() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QFETCH(FailureKind, expectedKind);
        std::exception_ptr failure;
        try {
            if (kind == 0)
                throw StateFailure(QStringLiteral("Порт занят"));
            if (kind == 1)
                throw ServiceFailure(QStringLiteral("Key not found"));
            if (kind == 3)
                throw StateFailure(QStringLiteral("Порт занят"), FailureKind::TunnelBusy);
            if (kind == 4)
                throw StateFailure(QStringLiteral("Порт занят"), FailureKind::EngineDidNotStart);
            // Reached by kind 2 alone: an exception outside the two failure classes, whose text
            // comes back without a prefix.
            throw std::runtime_error("socket closed");
        } catch (...) {
            // The pointer keeps the exception object alive after the handler ends, so both
            // functions can look at it below.
            failure = std::current_exception();
        }
        QCOMPARE(failureText(failure), expected);
        QCOMPARE(failureKind(failure), expectedKind);
    }

    void noFailureHasNoKind() {
        QCOMPARE(failureKind(nullptr), FailureKind::Other);
        QCOMPARE(failureText(nullptr), QString());
    }

    void spawnedTaskRunsToItsEndAndReportsAnEscapedFailure() {
        QStringList reported;
        const auto previous = setEscapedFailureReporter([&](const QString& what, const QString& failure) {
            reported << what + QLatin1Char('|') + failure;
        });

        bool finished = false;
        // The flag is a parameter, not a capture: the lambda object dies at the end of this
        // statement, while the coroutine frame keeps its parameters across the sleep.
        spawn([](bool& done) -> QCoro::Task<> {
            co_await QCoro::sleepFor(10ms);
            done = true;
        }(finished));
        spawn(
            []() -> QCoro::Task<> {
                // Sleeping first makes the failure arise from the event loop, after spawn has
                // returned.
                co_await QCoro::sleepFor(10ms);
                throw StateFailure(QStringLiteral("boom"));
            }(),
            QStringLiteral("reset"));

        QTRY_VERIFY(finished);
        // The whole list is compared, so a report from the first task, which ends normally, would
        // fail here too.
        QTRY_COMPARE(reported, QStringList{QStringLiteral("reset|Bad state: boom")});
        setEscapedFailureReporter(previous);
    }
};

QTEST_GUILESS_MAIN(FailureTest)
#include "tst_failure.moc"
