/*
 * Checks what a key that arrives in a link leads to: a login, a question about changing keys, a
 * connect, or nothing. LinkRig gives LinkKeys hooks and fakes that write into one journal, so a
 * test compares the order of the effects as well as the effects. A test sets the state the hooks
 * report, opens the start-up latch, hands in a code, a URL or a delivered link, and checks the
 * journal. The answer to a question is queued before the code that raises it.
 */
#include "service/kiv_api.h"
#include "ui/link_keys.h"
#include "core/completion_latch.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/home_fakes.h"

#include <QTest>

namespace {

// The label matters in the question about changing keys, which names a key by its label when it
// has one: «Дом» stands there in place of AAAA1111.
KivProfile keyed(const QString& code, std::optional<QString> label = std::nullopt) {
    KivProfile profile;
    profile.code = code;
    profile.label = std::move(label);
    return profile;
}

// Links on hooks that record into the journal: a login takes any key the service knows, and the key in
// use is whatever the last login took.
struct LinkRig {
    LinkRig() : links(journal), ui(journal), keys(&links, hooks()) { keys.setUi(&ui); }

    LinkKeys::Hooks hooks() {
        LinkKeys::Hooks hooks;
        // The hooks capture the rig and read its members when called, so a test may still change
        // attached, busy or profile after the rig is built. For the same reason the rig must stay
        // where it was constructed.
        hooks.attached = [this] { return attached; };
        hooks.profile = [this] { return profile; };
        hooks.busy = [this] { return busy; };
        hooks.startUpOver = &startUpOver;
        // The code comes by value so that it lives in the coroutine's frame; a reference could
        // dangle once the task suspends. The journal entry is made before the check, so a lookup
        // that throws still shows up there.
        hooks.lookupKey = [this](QString code) -> QCoro::Task<KeyInfo> {
            journal << QStringLiteral("lookup ") + code;
            if (!known.contains(code))
                throw ServiceFailure(QStringLiteral("ключ не найден"));
            co_return KeyInfo{code, known.value(code), QStringLiteral("active")};
        };
        hooks.leaveKey = [this]() -> QCoro::Task<> {
            journal << QStringLiteral("leave key");
            profile.reset();
            co_return;
        };
        // An unknown key does not throw here, it just leaves the profile as it was. The caller has
        // to look at the profile afterwards: for ZZZZ9999 the journal must end at the login, with
        // no connect.
        hooks.login = [this](QString code) -> QCoro::Task<> {
            journal << QStringLiteral("login ") + code;
            if (known.contains(code))
                profile = keyed(code, known.value(code));
            co_return;
        };
        hooks.connect = [this]() -> QCoro::Task<> {
            journal << QStringLiteral("connect");
            co_return;
        };
        hooks.showMessage = [this](const QString& text) { journal << QStringLiteral("message ") + text; };
        return hooks;
    }

    // Declaration order matters: the journal is constructed before the fakes that are handed it,
    // and keys comes last because it takes the address of links and hooks into the rig. It is also
    // destroyed first, while what it points to still exists.
    QStringList journal;
    bool attached = true;
    bool busy = false;
    std::optional<KivProfile> profile;
    // Keys the service knows, with their labels.
    QMap<QString, std::optional<QString>> known;
    CompletionLatch startUpOver;
    FakeDeepLinks links;
    FakeHomeUi ui;
    LinkKeys keys;
};

} // namespace

class LinkKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whatACodeLeadsTo_data() {
        QTest::addColumn<QString>("inUse"); // the key in use; empty: none
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("code");
        // Empty means that no question may come up, so no answer is queued for it.
        QTest::addColumn<QString>("answer"); // to the question of changing keys: "yes", "no"
        QTest::addColumn<QStringList>("journal");
        QTest::newRow("the key in use, idle") << "AAAA1111" << false << "AAAA1111"
                                              << "" << QStringList{"connect"};
        QTest::newRow("the key in use, connected") << "AAAA1111" << true << "AAAA1111"
                                                   << "" << QStringList{};
        QTest::newRow("first key") << "" << false << "BBBB2222"
                                   << "" << QStringList{"login BBBB2222", "connect"};
        QTest::newRow("first key, unknown") << "" << false << "ZZZZ9999"
                                            << "" << QStringList{"login ZZZZ9999"};
        // The lookup comes before the question, so a key the service does not know never costs the
        // user the one in use. The old key is left only after a yes, and before the new login.
        QTest::newRow("another key, agreed") << "AAAA1111" << false << "BBBB2222"
                                             << "yes"
                                             << QStringList{"lookup BBBB2222", "confirm Сменить ключ?",
                                                            "leave key", "login BBBB2222", "connect"};
        QTest::newRow("another key, declined")
            << "AAAA1111" << false << "BBBB2222"
            << "no" << QStringList{"lookup BBBB2222", "confirm Сменить ключ?"};
        QTest::newRow("another key, unknown to the service")
            << "AAAA1111" << false << "ZZZZ9999"
            << "" << QStringList{"lookup ZZZZ9999", "message Ключ из ссылки: Exception: ключ не найден"};
    }
    void whatACodeLeadsTo() {
        QFETCH(QString, inUse);
        QFETCH(bool, busy);
        QFETCH(QString, code);
        QFETCH(QString, answer);
        QFETCH(QStringList, journal);
        LinkRig rig;
        rig.known.insert(QStringLiteral("AAAA1111"), QStringLiteral("Дом"));
        rig.known.insert(QStringLiteral("BBBB2222"), std::nullopt);
        if (!inUse.isEmpty())
            rig.profile = keyed(inUse, QStringLiteral("Дом"));
        rig.busy = busy;
        if (!answer.isEmpty())
            rig.ui.confirmAnswers.push_back(answer == QLatin1String("yes"));
        rig.startUpOver.open();
        waitForTask(rig.keys.applyLinkCode(code));
        // Polled rather than compared once, so a step that is journaled shortly after the task has
        // ended still counts.
        QTRY_COMPARE(rig.journal, journal);
        // The key in use appears by its label and the new one by its code, because BBBB2222 was
        // entered without a label.
        if (!answer.isEmpty())
            QCOMPARE(rig.ui.confirms.first().at(1), QStringLiteral("Сменить ключ «Дом» на «BBBB2222»?"));
        QVERIFY(!rig.keys.applying());
    }

    // A code waits for start-up; one arriving meanwhile is dropped, and one after it is taken again.
    void oneCodeAtATimeAfterStartUp() {
        LinkRig rig;
        rig.known.insert(QStringLiteral("AAAA1111"), std::nullopt);
        rig.known.insert(QStringLiteral("BBBB2222"), std::nullopt);
        // Spawned, not waited for: the latch is still closed, so waiting here would never end.
        spawn(rig.keys.applyLinkCode(QStringLiteral("AAAA1111")));
        QVERIFY(rig.keys.applying());
        // This wait can return because the second code is dropped at once instead of queuing
        // behind the latch. The journal stays empty, and after the latch opens only AAAA1111 is
        // logged in.
        waitForTask(rig.keys.applyLinkCode(QStringLiteral("BBBB2222")));
        QCOMPARE(rig.journal, QStringList{});
        rig.startUpOver.open();
        QTRY_COMPARE(rig.journal, (QStringList{"login AAAA1111", "connect"}));
        QVERIFY(!rig.keys.applying());
        // AAAA1111 is in use by now, so BBBB2222 raises the question and needs an answer. The
        // lookup in the journal is enough to show that codes are taken again.
        rig.ui.confirmAnswers.push_back(false);
        waitForTask(rig.keys.applyLinkCode(QStringLiteral("BBBB2222")));
        QVERIFY(rig.journal.contains(QStringLiteral("lookup BBBB2222")));
    }

    void nothingIsAppliedOnceDetached() {
        LinkRig rig;
        rig.known.insert(QStringLiteral("AAAA1111"), std::nullopt);
        // The latch is open and the key is known, which leaves the detached state as the only
        // thing that can hold the login back.
        rig.attached = false;
        rig.startUpOver.open();
        waitForTask(rig.keys.applyLinkCode(QStringLiteral("AAAA1111")));
        QCOMPARE(rig.journal, QStringList{});
    }

    // Any link brings the window back; only one that holds a key applies it.
    void openedLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("journal");
        // The code is normalised on the way: aaaa-1111 loses its hyphen and becomes upper case
        // before the login sees it.
        QTest::newRow("scheme link") << "kiv://add?code=aaaa-1111"
                                     << QStringList{"window show", "window focus", "login AAAA1111",
                                                    "connect"};
        QTest::newRow("bare key") << "AAAA1111"
                                  << QStringList{"window show", "window focus", "login AAAA1111", "connect"};
        QTest::newRow("no key in it") << "https://example.com/" << QStringList{"window show", "window focus"};
    }
    void openedLinks() {
        QFETCH(QString, link);
        QFETCH(QStringList, journal);
        LinkRig rig;
        rig.known.insert(QStringLiteral("AAAA1111"), std::nullopt);
        rig.startUpOver.open();
        waitForTask(rig.keys.openLink(QUrl(link)));
        QTRY_COMPARE(rig.journal, journal);
    }

    // The start-up link first, then those that arrive, until listening stops.
    void listening() {
        LinkRig rig;
        rig.known.insert(QStringLiteral("AAAA1111"), std::nullopt);
        rig.known.insert(QStringLiteral("BBBB2222"), std::nullopt);
        rig.startUpOver.open();
        rig.links.startLink = QUrl(QStringLiteral("kiv://add?code=AAAA1111"));
        // The task of listen() ends while the listening itself goes on, so links delivered later
        // still arrive until stopListening().
        waitForTask(rig.keys.listen());
        QTRY_VERIFY(rig.journal.contains(QStringLiteral("login AAAA1111")));
        rig.busy = true;
        rig.journal.clear();
        rig.ui.confirmAnswers.push_back(false);
        rig.links.deliver(QUrl(QStringLiteral("kiv://add?code=BBBB2222")));
        QTRY_VERIFY(rig.journal.contains(QStringLiteral("lookup BBBB2222")));
        rig.keys.stopListening();
        rig.journal.clear();
        rig.links.deliver(QUrl(QStringLiteral("kiv://add?code=BBBB2222")));
        QTest::qWait(20);
        // Even a link without a key would journal "window show", so an empty journal means the
        // delivered link was not handled at all.
        QCOMPARE(rig.journal, QStringList{});
    }
};

QTEST_GUILESS_MAIN(LinkKeysTest)
#include "tst_link_keys.moc"
