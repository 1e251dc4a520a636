/*
 * Gives JSON nested 100,000 levels deep to the code that reads JSON from outside and checks that
 * it is refused each time in the way that suits the caller. The reader throws JsonReadError, a
 * service call fails with a readable text, stored routing groups read as none, and a preference
 * file is moved aside. The exact limit of 64 levels is pinned by the reader's own rows.
 */
#include "service/kiv_api.h"
#include "core/failure.h"
#include "core/json_reader.h"
#include "core/wait_for.h"
#include "platform/preference_store.h"
#include "support/test_service.h"
#include "engine/routing_prefs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

// Documents from outside nested far deeper than any real one must give a failure, never a crash, also on
// the 1 MiB stack of a Windows main thread: ctest runs this test a second time under `ulimit -s 1024`.

namespace {

constexpr int hostileDepth = 100000;

QByteArray nested(int depth) {
    // nested(2) is [[]]: well-formed JSON, so that its depth is the only ground for refusing it.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class DeepJsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readerRefusesOnlyWhatIsTooDeep_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        // The limit itself is still allowed; 65 is the first depth refused.
        QTest::newRow("64 levels") << nested(64) << false;
        QTest::newRow("65 levels") << nested(65) << true;
        // Objects count towards the depth just as arrays do.
        QTest::newRow("65 levels of objects")
            << QByteArray("{\"a\":").repeated(65) + "1" + QByteArray("}").repeated(65) << true;
        // Only the outer array counts here, so the depth is 1 in spite of the 1000 brackets.
        QTest::newRow("brackets inside a string do not count")
            << "[\"" + QByteArray(1000, '[') + "\"]" << false;
        QTest::newRow("100,000 levels, unclosed") << QByteArray(hostileDepth, '[') << true;
    }
    void readerRefusesOnlyWhatIsTooDeep() {
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);
        bool threw = false;
        // Only JsonReadError counts as a refusal. An exception of another type leaves the function
        // and fails the test.
        try {
            readJson(text.toStdString());
        } catch (const JsonReadError&) {
            threw = true;
        }
        QCOMPARE(threw, refused);
    }

    void serviceAnswerNestedTooDeep_data() {
        QTest::addColumn<QByteArray>("body");
        // The endpoint is well-formed and the deep value sits under a key with no meaning, yet the
        // whole answer must be refused.
        QTest::newRow("in an unknown key")
            << R"({"endpoints":[{"id":"a","host":"h"}],"unknown":)" + nested(hostileDepth) + "}";
        QTest::newRow("in \"host\"") << R"({"endpoints":[{"id":"a","host":)" + nested(hostileDepth) + "}]}";
        QTest::newRow("the whole answer") << nested(hostileDepth);
    }
    void serviceAnswerNestedTooDeep() {
        QFETCH(QByteArray, body);
        TestService service;
        ScriptedAnswer answer;
        answer.body = body;
        service.script(QStringLiteral("/api/profile"), answer);
        QString failure;
        try {
            waitForTask(KivApi(service.baseUrl()).fetchProfile(QStringLiteral("AB12CD34"), QStringLiteral("d")));
        } catch (const std::exception& error) {
            failure = failureText(error);
        }
        // The text is the same for all rows: where the deep part sits makes no difference, and the
        // depth is reported rather than a wrong type of "host".
        QCOMPARE(failure, QStringLiteral("The service's answer is not JSON: JSON nested deeper than 64 levels"));
    }

    void storedRoutingGroupsNestedTooDeepReadAsNone() {
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("preferences.json")));
        // The groups are stored as a text, so in the preference file the brackets lie inside a
        // string and do not count. They are parsed as JSON only when the routing preferences are
        // loaded.
        store.setText(QStringLiteral("routing_always_domain_groups_v1"), QString::fromLatin1(nested(hostileDepth)));
        store.setBool(QStringLiteral("routing_v2_migrated"), true);
        const RoutingState state = RoutingPrefs::load(store, std::nullopt);
        QVERIFY(state.alwaysDomainGroups.empty());
    }

    void preferenceFileNestedTooDeepIsMovedAside() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first key is well-formed and comes before the deep part, which shows below that
        // nothing is kept from a refused file.
        file.write(R"({"close_action":"hide","x":)" + nested(hostileDepth) + "}");
        file.close();
        PreferenceStore store(path);
        // The constructor has already read the file, so the path it was moved to is known at once.
        QVERIFY(!store.movedAsidePath().isEmpty());
        QVERIFY(!store.contains(QStringLiteral("close_action")));
    }
};

QTEST_GUILESS_MAIN(DeepJsonTest)
#include "tst_deep_json.moc"
