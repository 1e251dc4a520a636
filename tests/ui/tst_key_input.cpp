/*
 * Tests how a key gets from the key dialog, the clipboard or a QR picture to the login. KeyInput
 * receives three callbacks, for the login, the message bar and the question whether the controller
 * is still attached, and a pointer to the UI it asks. The rig replaces the callbacks with
 * recorders and the UI with a fake whose answers are queued beforehand, so a test queues an
 * answer, runs one source and compares the two lists. No controller and no service take part.
 */
#include "ui/key_input.h"
#include "core/wait_for.h"
#include "support/home_fakes.h"
#include "support/qr_images.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A key input whose login and message bar only record what reaches them.
struct KeyInputRig {
    // The callbacks capture the rig itself, so it must stay where it was built and not be copied
    // or moved. The login takes its text by value, because a coroutine keeps its own copy of such
    // a parameter while a reference could outlive the string it refers to.
    KeyInputRig()
        : input({[this](QString text) -> QCoro::Task<> {
                     logins << text;
                     co_return;
                 },
                 [this](const QString& text) { messages << text; }, [this] { return attached; }}) {
        input.setUi(&ui);
    }

    QTemporaryDir dir;
    // The order of the fields matters. The journal comes before the UI that is built on it, and
    // the input comes last, so it is destroyed first, before the UI it points to and the lists its
    // callbacks write to.
    QStringList journal;
    FakeHomeUi ui{journal};
    bool attached = true;
    QStringList logins;
    QStringList messages;
    KeyInput input;
};

} // namespace

class KeyInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What is read goes to the login untouched: telling a key from anything else is the login's job.
    void eachSourceHandsOnWhatItRead_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("given"); // the dialog's text, the clipboard, or the picture's kind
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<QString>("message"); // the start of the one message shown; empty: none
        // The typed text keeps its spaces, small letters and dash all the way to the login.
        QTest::newRow("typed") << "dialog"
                               << " aaaa-1111 " << QStringList{" aaaa-1111 "} << "";
        QTest::newRow("typed nonsense") << "dialog"
                                        << "hello" << QStringList{"hello"} << "";
        // A null string in the table stands for a cancelled dialog or picker. Cancelling is the
        // user's choice, so neither a login nor a message follows, unlike a blank clipboard, which
        // is reported.
        QTest::newRow("dialog cancelled") << "dialog" << QString() << QStringList{} << "";
        QTest::newRow("pasted link") << "clipboard"
                                     << "kiv://add?code=AAAA1111" << QStringList{"kiv://add?code=AAAA1111"}
                                     << "";
        QTest::newRow("clipboard blank") << "clipboard"
                                         << " \n\t" << QStringList{} << "Буфер обмена пуст";
        QTest::newRow("QR with a key") << "picture"
                                       << "key" << QStringList{"AAAA1111"} << "";
        QTest::newRow("picture without a key")
            << "picture"
            << "blank" << QStringList{} << "В изображении не найден ключ Kiv";
        QTest::newRow("unreadable picture") << "picture"
                                            << "missing" << QStringList{} << "Не удалось прочитать QR: ";
        QTest::newRow("picker cancelled") << "picture" << QString() << QStringList{} << "";
    }
    void eachSourceHandsOnWhatItRead() {
        QFETCH(QString, source);
        QFETCH(QString, given);
        QFETCH(QStringList, logins);
        QFETCH(QString, message);
        KeyInputRig rig;
        if (source == QLatin1String("dialog")) {
            rig.ui.keyAnswers.push_back(given.isNull() ? std::nullopt : std::optional(given));
            waitForTask(rig.input.askForKey(QStringLiteral("BBBB2222")));
            // The argument of askForKey() is the text the dialog opens with. It must reach the
            // dialog and must not be mistaken for the answer, which is why it differs from the
            // keys in the table.
            QCOMPARE(rig.ui.keyPrefills, QStringList{"BBBB2222"});
        } else if (source == QLatin1String("clipboard")) {
            rig.ui.clipboard = given;
            waitForTask(rig.input.keyFromClipboard());
        } else {
            // The kind of picture also names the file. For "missing" no branch below writes one,
            // so the picker returns the path missing.png and reading it fails.
            const QString path = rig.dir.filePath(given + QStringLiteral(".png"));
            if (given == QLatin1String("key"))
                QVERIFY(qrimages::qrCode(QStringLiteral("kiv://add?code=aaaa-1111"), 6).save(path));
            if (given == QLatin1String("blank")) {
                QImage image(64, 64, QImage::Format_RGB32);
                image.fill(Qt::white);
                QVERIFY(image.save(path));
            }
            // When the picker is cancelled, no path is queued for it.
            if (!given.isNull())
                rig.ui.imageAnswers.push_back(path);
            waitForTask(rig.input.keyFromQr());
        }
        QCOMPARE(rig.logins, logins);
        if (message.isEmpty()) {
            QCOMPARE(rig.messages, QStringList{});
        } else {
            // Only the start of the message is compared, because the text for an unreadable
            // picture ends in a colon and goes on with a reason.
            QCOMPARE(rig.messages.size(), 1);
            QVERIFY2(rig.messages.first().startsWith(message), qPrintable(rig.messages.first()));
        }
    }

    // A key read after the screen has let the controller go is dropped.
    void nothingReachesADetachedController_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("typed") << "dialog";
        QTest::newRow("picture") << "picture";
    }
    void nothingReachesADetachedController() {
        QFETCH(QString, source);
        KeyInputRig rig;
        // The controller counts as gone from the beginning, but the sources still get valid
        // answers. Empty lists at the end therefore mean that the key was read and then dropped,
        // without a message either.
        rig.attached = false;
        if (source == QLatin1String("dialog")) {
            rig.ui.keyAnswers.push_back(QStringLiteral("AAAA1111"));
            waitForTask(rig.input.askForKey(QString()));
        } else {
            const QString path = rig.dir.filePath(QStringLiteral("key.png"));
            QVERIFY(qrimages::qrCode(QStringLiteral("AAAA1111"), 6).save(path));
            rig.ui.imageAnswers.push_back(path);
            waitForTask(rig.input.keyFromQr());
        }
        QCOMPARE(rig.logins, QStringList{});
        QCOMPARE(rig.messages, QStringList{});
    }

    void withoutAScreenNothingIsAsked() {
        KeyInputRig rig;
        rig.input.setUi(nullptr);
        // The clipboard of the fake holds a usable key, so a source that still reached the UI
        // would produce a login. The empty journal shows in addition that no dialog or picker was
        // opened.
        rig.ui.clipboard = QStringLiteral("AAAA1111");
        waitForTask(rig.input.askForKey(QString()));
        waitForTask(rig.input.keyFromClipboard());
        waitForTask(rig.input.keyFromQr());
        QCOMPARE(rig.journal, QStringList{});
        QCOMPARE(rig.logins, QStringList{});
    }
};

QTEST_GUILESS_MAIN(KeyInputTest)
#include "tst_key_input.moc"
