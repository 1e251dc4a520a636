/*
 * Follows a key on its ways into the home page: typed, pasted, read from a QR image or carried by
 * a link, including links that arrive during start-up, during a connect or while another link is
 * being applied. A test first queues the answers of the rig's dialogs and service, then triggers
 * the action, then checks the page and what the rig recorded. waitForTask runs an operation to its
 * end; spawn only starts it, which is needed when the test must open a gate before the operation
 * can finish. Gates hold a fetch, a question or a tunnel start, so that a second event lands in
 * the middle of the first.
 */
#include "ui/home_page_state.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/home_rig.h"
#include "support/qr_images.h"
#include "support/task_failure.h"

#include <QImage>
#include <QTest>

namespace {
const QString family = QStringLiteral("AAAA1111");
const QString work = QStringLiteral("BBBB2222");
const QString notAKeyMessage = QStringLiteral("Нужен 8-символьный ключ (как в QR из админки)");

// The label is what the question about changing keys shows for the loaded key.
KivProfile labelled(const QString& code, const QString& label) {
    KivProfile profile = HomeRig::profile(code);
    profile.label = label;
    return profile;
}

// Family's key loaded, Work's key known to the service.
void startWithFamily(HomeRig& rig) {
    rig.service->profiles.insert(work, labelled(work, QStringLiteral("Работа")));
    // The question is asked before the new profile is fetched, so the new key's name in it comes
    // from this entry. The spaces around the name must be gone by then: linkWithAnotherKey expects
    // «Работа».
    rig.service->keys.insert(work, {work, QStringLiteral(" Работа "), QStringLiteral("active")});
    rig.startLoggedIn(labelled(family, QStringLiteral("Семья")));
}

// Needs a loaded profile and an open start gate, since it waits until the page is connected.
void connectNow(HomeRig& rig) {
    rig.home->pressPower();
    QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
}
} // namespace

class HomeKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedKey_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("empty field") << QString() << false << QStringLiteral("Не похоже на ключ Kiv")
                                     << QString() << QStringList{notAKeyMessage};
        QTest::newRow("no key in the text")
            << QStringLiteral("привет") << false << QStringLiteral("Не похоже на ключ Kiv") << QString()
            << QStringList{notAKeyMessage};
        // The text does hold a well-formed key, so it gets as far as the service. The refusal
        // shows as a login error, with the same text as detail and as message.
        QTest::newRow("key unknown to the service")
            << QStringLiteral("CCCC3333") << false << QStringLiteral("Ошибка входа")
            << QStringLiteral("Exception: Ключ не найден")
            << QStringList{QStringLiteral("Exception: Ключ не найден")};
        // The key is picked out of the sentence, loses its dash and is turned to upper case:
        // aaaa-1111 is looked up and stored as AAAA1111.
        QTest::newRow("key among other words, lower case")
            << QStringLiteral("мой ключ aaaa-1111, спасибо") << true << QStringLiteral("Не подключено")
            << QStringLiteral("Сервер 1") << QStringList{};
    }
    void typedKey() {
        QFETCH(QString, typed);
        QFETCH(bool, loggedIn);
        QFETCH(QString, status);
        QFETCH(QString, detail);
        QFETCH(QStringList, messages);
        HomeRig rig;
        // The one key this service knows; CCCC3333 therefore fails there.
        rig.service->profiles.insert(family, HomeRig::profile(family));
        rig.start();
        rig.ui.keyAnswers.push_back(typed);
        waitForTask(rig.home->askForKey());
        QCOMPARE(rig.home->hasProfile(), loggedIn);
        QCOMPARE(rig.home->status(), status);
        QCOMPARE(rig.home->detail(), detail);
        QCOMPARE(rig.messages, messages);
        QVERIFY(!rig.home->loggingIn());
        // Logging in with a typed key loads the profile but does not connect.
        QCOMPARE(rig.home->state(), VpnUiState::Idle);
        // A failed login must leave no key behind; value() yields an empty string for a missing
        // entry.
        QCOMPARE(rig.secrets->entries.value(QStringLiteral("access_code")), loggedIn ? family : QString());
    }

    void dismissedDialogDoesNothingAndIsPrefilledWithTheKeyField() {
        HomeRig rig;
        rig.storeKey(family);
        // Start-up's fetch fails, so the stored key is there without a profile loaded for it.
        rig.service->down = QStringLiteral("Connection refused");
        rig.start();
        // No answer is queued, which the rig treats as a dismissed dialog.
        waitForTask(rig.home->askForKey());
        QCOMPARE(rig.ui.keyPrefills, QStringList{family});
        QCOMPARE(rig.service->fetches.size(), 1); // start-up's only
        QVERIFY(rig.messages.isEmpty());
    }

    void loginShowsProgressAndPowerIsIgnoredMeanwhile() {
        HomeRig rig;
        rig.service->profiles.insert(family, HomeRig::profile(family));
        rig.start();
        // Set after start-up, so the fetch that hangs is the login's own.
        rig.service->fetchGates.hold = true;
        rig.ui.keyAnswers.push_back(family);
        rig.home->addKeyManual();
        QTRY_VERIFY(rig.home->loggingIn());
        QCOMPARE(rig.home->status(), QStringLiteral("Вход…"));
        rig.home->pressPower();
        rig.service->fetchGates.next()->open();
        QTRY_VERIFY(!rig.home->loggingIn());
        QVERIFY(rig.home->hasProfile());
        // A press that had been remembered instead of ignored would reach the tunnel once the
        // login ended; this gives it time to do so before the check.
        QTest::qWait(10);
        QVERIFY(rig.tunnel->starts.isEmpty());
    }

    void clipboard_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("empty") << QString() << false << QStringList{QStringLiteral("Буфер обмена пуст")};
        // White space alone counts as an empty clipboard and gets the same message, not the one
        // about a text without a key.
        QTest::newRow("blank") << QStringLiteral(" \n\t") << false
                               << QStringList{QStringLiteral("Буфер обмена пуст")};
        QTest::newRow("a kiv link") << QStringLiteral("kiv://add?code=AAAA1111") << true << QStringList{};
    }
    void clipboard() {
        QFETCH(QString, clipboard);
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, messages);
        HomeRig rig;
        rig.service->profiles.insert(family, HomeRig::profile(family));
        rig.start();
        rig.ui.clipboard = clipboard;
        waitForTask(rig.home->keyFromClipboard());
        QCOMPARE(rig.home->hasProfile(), loggedIn);
        QCOMPARE(rig.messages, messages);
    }

    void qrImage_data() {
        // "cancel", "key" (a QR code of a link with the key), "blank" (an image without a code) or "missing"
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("messagePrefix");
        // None of the branches in qrImage matches "cancel", so no path is queued and the file
        // dialog ends without a file.
        QTest::newRow("dialog cancelled") << QStringLiteral("cancel") << QString();
        QTest::newRow("QR code with the key") << QStringLiteral("key") << QString();
        QTest::newRow("image without a key")
            << QStringLiteral("blank") << QStringLiteral("В изображении не найден ключ Kiv");
        // Only the beginning of the message is fixed; what follows the colon is left open here.
        QTest::newRow("unreadable file")
            << QStringLiteral("missing") << QStringLiteral("Не удалось прочитать QR: ");
    }
    void qrImage() {
        QFETCH(QString, file);
        QFETCH(QString, messagePrefix);
        HomeRig rig;
        rig.service->profiles.insert(family, HomeRig::profile(family));
        rig.start();
        if (file == QStringLiteral("key")) {
            const QString path = rig.dir.filePath(QStringLiteral("key.png"));
            // The code holds a whole link, with the key in lower case and with a dash, so this row
            // covers the reading of the image and of the text in it.
            QVERIFY(qrimages::qrCode(QStringLiteral("kiv://add?code=aaaa-1111"), 6).save(path));
            rig.ui.imageAnswers.push_back(path);
        } else if (file == QStringLiteral("blank")) {
            // A valid image that can be loaded, so the failure is a missing code and not an
            // unreadable file.
            QImage image(64, 64, QImage::Format_RGB32);
            image.fill(Qt::white);
            const QString path = rig.dir.filePath(QStringLiteral("blank.png"));
            QVERIFY(image.save(path));
            rig.ui.imageAnswers.push_back(path);
        } else if (file == QStringLiteral("missing")) {
            // The path is never created, so reading it has to fail.
            rig.ui.imageAnswers.push_back(rig.dir.filePath(QStringLiteral("missing.png")));
        }
        waitForTask(rig.home->keyFromQr());
        if (messagePrefix.isEmpty()) {
            QVERIFY(rig.messages.isEmpty());
        } else {
            QCOMPARE(rig.messages.size(), 1);
            QVERIFY2(rig.messages.first().startsWith(messagePrefix), qPrintable(rig.messages.first()));
        }
        QCOMPARE(rig.home->hasProfile(), file == QStringLiteral("key"));
        // The service is asked only once a key has been found; the other cases end before any
        // request.
        QCOMPARE(rig.service->fetches.size(), file == QStringLiteral("key") ? 1 : 0);
    }

    // A link with the key already loaded connects without a question while idle or failed; while connected
    // nothing changes.
    void linkWithTheLoadedKey_data() {
        QTest::addColumn<bool>("connectedBefore");
        QTest::newRow("idle") << false;
        QTest::newRow("connected") << true;
    }
    void linkWithTheLoadedKey() {
        QFETCH(bool, connectedBefore);
        HomeRig rig;
        startWithFamily(rig);
        if (connectedBefore)
            connectNow(rig);
        // Drops what the set-up recorded. Otherwise the connect made beforehand would count as a
        // start, and the connected row expects 0.
        rig.forget();
        waitForTask(rig.home->openLink(QUrl(QStringLiteral("kiv://add?code=AAAA1111"))));
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QVERIFY(rig.ui.confirms.isEmpty());
        QCOMPARE(rig.tunnel->starts.size(), connectedBefore ? 0 : 1);
        // The window is brought forward before anything else happens, and also when the link
        // changes nothing.
        QCOMPARE(rig.journal.mid(0, 2),
                 (QStringList{QStringLiteral("window show"), QStringLiteral("window focus")}));
    }

    void linkWithAnotherKey_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("declined") << false;
        QTest::newRow("accepted") << true;
    }
    void linkWithAnotherKey() {
        QFETCH(bool, accept);
        HomeRig rig;
        startWithFamily(rig);
        connectNow(rig);
        rig.forget();
        rig.ui.confirmAnswers.push_back(accept);
        // The same kind of link in its web form, with the key as the last part of the path.
        waitForTask(rig.home->openLink(QUrl(QStringLiteral("https://kiv.example/k/BBBB2222"))));
        // Exactly one question: title, text, the accepting button and the declining one.
        QCOMPARE(rig.ui.confirms,
                 (QList<QStringList>{{QStringLiteral("Сменить ключ?"),
                                      QStringLiteral("Сменить ключ «Семья» на «Работа»?"),
                                      QStringLiteral("Сменить"), QStringLiteral("Отмена")}}));
        if (!accept) {
            QCOMPARE(rig.home->profile()->code, family);
            QCOMPARE(rig.home->state(), VpnUiState::Connected);
            // Declining causes no visible change at all, not even a passing one.
            QVERIFY(rig.views.isEmpty());
            return;
        }
        QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 1"));
        QCOMPARE(rig.home->profile()->code, work);
        QCOMPARE(rig.secrets->entries.value(QStringLiteral("access_code")), work);
        // The whole sequence as the user sees it: the old connection goes down, the new key logs
        // in, its server shows, and a new connect runs. A view added or left out in between fails
        // here.
        QCOMPARE(rig.views, (QStringList{QStringLiteral("idle|Не подключено|"), QStringLiteral("idle|Вход…|"),
                                         QStringLiteral("idle|Не подключено|Сервер 1"),
                                         QStringLiteral("connecting|Подключение…|"),
                                         QStringLiteral("connected|Подключено|Сервер 1")}));
        // The old tunnel is stopped before the new profile is requested, so the login does not run
        // over the old key's connection.
        QVERIFY(rig.journal.indexOf(QStringLiteral("tunnel stop")) <
                rig.journal.indexOf(QStringLiteral("fetch BBBB2222")));
        QCOMPARE(rig.journal.last(), QStringLiteral("presence start BBBB2222"));
    }

    void linkKeyLookupFailureKeepsTheOldKeyAndConnection() {
        HomeRig rig;
        startWithFamily(rig);
        connectNow(rig);
        rig.forget();
        // The service has no entry for this key. The look-up comes before the question and before
        // the disconnect, so its failure leaves both undone.
        waitForTask(rig.home->openLink(QUrl(QStringLiteral("kiv://add?code=CCCC3333"))));
        QCOMPARE(rig.messages, QStringList{QStringLiteral("Ключ из ссылки: Exception: Ключ не найден")});
        QCOMPARE(rig.home->profile()->code, family);
        QCOMPARE(rig.home->state(), VpnUiState::Connected);
        QVERIFY(rig.ui.confirms.isEmpty());
        QVERIFY(!rig.journal.contains(QStringLiteral("tunnel stop")));
    }

    void aSecondLinkWhileTheFirstIsAppliedIsIgnored() {
        HomeRig rig;
        startWithFamily(rig);
        // Keeps the first link's question open, so that link is still being applied when the
        // second arrives.
        rig.ui.confirmGates.hold = true;
        rig.links.deliver(QUrl(QStringLiteral("kiv://add?code=BBBB2222")));
        QTRY_COMPARE(rig.ui.confirms.size(), 1);
        QVERIFY(rig.home->applyingLink());
        rig.links.deliver(QUrl(QStringLiteral("kiv://add?code=AAAA1111")));
        // Nothing is expected to change, so there is nothing to poll for; the second link gets a
        // moment to act before the checks.
        QTest::qWait(10);
        QCOMPARE(rig.ui.confirms.size(), 1);
        QVERIFY(rig.tunnel->starts.isEmpty()); // the second (same key) would have connected
        rig.ui.confirmGates.next()->open();    // no answer queued: dismissed
        QTRY_VERIFY(!rig.home->applyingLink());
        QCOMPARE(rig.home->profile()->code, family);
    }

    // The start-up link waits for start-up; with no key loaded it logs in and connects without a question.
    void startUpLinkWithoutAKeyLogsInAndConnects() {
        HomeRig rig;
        // The service knows the key but none is stored, so start-up ends without a profile and the
        // link has no key to replace.
        rig.service->profiles.insert(work, HomeRig::profile(work));
        // Has to be in place before attach(), which begins the start-up that picks it up.
        rig.links.startLink = QUrl(QStringLiteral("kiv://add?code=BBBB2222"));
        rig.home->attach();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QVERIFY(rig.ui.confirms.isEmpty());
        QCOMPARE(rig.home->profile()->code, work);
        QVERIFY(!rig.home->applyingLink());
    }

    // The link waits for start-up and goes on the moment it ends: its connect has begun before the event
    // loop turns again.
    void linkWaitsWhileBooting() {
        HomeRig rig;
        rig.service->profiles.insert(family, HomeRig::profile(family));
        rig.storeKey(family);
        // Holding the stored key's fetch keeps start-up from ending.
        rig.service->fetchGates.hold = true;
        rig.home->attach();
        QTRY_COMPARE(rig.service->fetchGates.waiting(), 1);
        // Spawned, since it cannot finish until the test lets start-up finish.
        spawn(rig.home->applyLinkCode(family));
        QTest::qWait(20);
        QVERIFY(rig.home->applyingLink());
        // Still start-up's own fetch: the waiting link has made no request.
        QCOMPARE(rig.service->fetches.size(), 1);
        std::optional<VpnUiState> stateOnNextTurn;
        // The zero timer runs on a later turn of the event loop, after the code that ended
        // start-up has returned. A link that only polled for the end of start-up could still be
        // asleep then, and the recorded state would be Idle.
        QObject::connect(rig.home.get(), &HomePageState::bootingChanged,
                         [&] { QTimer::singleShot(0, [&] { stateOnNextTurn = rig.home->state(); }); });
        // Lifted before the gate is opened, so that any later fetch passes freely.
        rig.service->fetchGates.hold = false;
        rig.service->fetchGates.next()->open();
        QTRY_VERIFY(stateOnNextTurn);
        QVERIFY(*stateOnNextTurn != VpnUiState::Idle);
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QVERIFY(rig.ui.confirms.isEmpty());
    }

    // Confirmed while a connect runs: that connect is overtaken and ends silently; the new key connects.
    void linkWithAnotherKeyDuringAConnect() {
        HomeRig rig;
        startWithFamily(rig);
        rig.tunnel->startGates.hold = true;
        rig.home->pressPower();
        // Makes sure the old key's start is really under way before the link arrives; otherwise
        // there would be no connect to overtake.
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 1);
        rig.ui.confirmAnswers.push_back(true);
        spawn(rig.home->openLink(QUrl(QStringLiteral("kiv://add?code=BBBB2222"))));
        // The old key's start is still waiting beside the new one, so the change of key does not
        // wait for it to end.
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 2);
        rig.tunnel->startGates.next()->open(); // the overtaken start
        // Time for the overtaken start's ending to be handled; it must neither connect the page
        // nor end the new attempt.
        QTest::qWait(10);
        QCOMPARE(rig.home->state(), VpnUiState::Connecting);
        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QCOMPARE(rig.home->profile()->code, work);
        // The overtaken start succeeded at the tunnel, yet presence must not begin for the old
        // key.
        QCOMPARE(rig.journal.count(QStringLiteral("presence start AAAA1111")), 0);
    }
};

QTEST_GUILESS_MAIN(HomeKeysTest)
#include "tst_home_keys.moc"
