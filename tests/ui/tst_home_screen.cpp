// The main screen as the user meets it: the real window and dialogs over the controller on fakes.
#include "ui/home_screen.h"
#include "ui/kiv_app.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "desktop/app_window.h"
#include "desktop/kiv_tray.h"
#include "platform/preference_store.h"
#include "support/home_fakes.h"
#include "support/home_rig.h"
#include "support/qr_images.h"
#include "support/screen_rig.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/kiv_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the text of whatever QML item was found. A missing item gives an empty string, so the
// comparison fails with a readable message instead of a crash.
QString textOf(QObject* object) {
    return object ? object->property("text").toString() : QString();
}

} // namespace

// Items are looked up by name in the live QML tree, and user actions are followed by polling
// checks because dialogs open and suspended tasks resume in the event loop. openQuestions()
// returning to zero is the sign that a dialog's answer, or its dismissal, has reached the code
// that asked.
class HomeScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A broken binding or a missing QML type only ever shows up as a warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/"))); }

    void aTypedKeyLogsInAndShowsTheHomeView() {
        ScreenRig rig;
        rig.serviceKnows(QStringLiteral("ABCD2345"));
        QVERIFY(rig.start());
        QVERIFY(rig.shown("loginView"));
        QCOMPARE(textOf(rig.find("loginHint")), QStringLiteral("Нажми +, чтобы добавить ключ"));

        QVERIFY(rig.click("addKeyButton"));
        QTRY_VERIFY(rig.popupOpen("addKeySheet"));
        QVERIFY(rig.click("addKeyTyped"));
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        // The sheet has to be gone once the dialog is up, so that two popups never compete for the
        // keyboard.
        QVERIFY(!rig.popupOpen("addKeySheet"));
        QQuickItem* field = rig.item("keyField");
        // Key events go to the window, which passes them to the focused item; typing before the
        // field has focus would lose characters.
        QTRY_VERIFY(field->hasActiveFocus());
        // Typed in lower case with a dash, yet the fake service knows only "ABCD2345", so the
        // login succeeds only if the input is normalised on the way.
        for (const char key : QByteArrayLiteral("abcd-2345"))
            QTest::keyClick(rig.window(), key);
        QTest::keyClick(rig.window(), Qt::Key_Return);

        QTRY_VERIFY(rig.shown("homeView"));
        QVERIFY(!rig.popupOpen("keyDialog"));
        QCOMPARE(textOf(rig.find("displayName")), QStringLiteral("ABCD2345"));
        QCOMPARE(textOf(rig.find("status")), QStringLiteral("Не подключено"));
        QCOMPARE(textOf(rig.find("serverTitle")), QStringLiteral("Сервер 1"));
        QCOMPARE(rig.screen->ui().openQuestions(), 0);
    }

    // Looks for the dialogs before they are asked for, when they must not exist yet. It then
    // switches the theme while one is open: its colour has to follow a binding, since a value
    // copied at creation would stay light.
    void dialogsAreBuiltOnFirstUseAndFollowTheTheme() {
        ScreenRig rig;
        QVERIFY(rig.start());
        QVERIFY(!rig.find("keyDialog"));
        QVERIFY(!rig.find("addKeySheet"));

        rig.home().addKeyManual();
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        // Finds the background anew at each call, so polling sees the colour after the switch.
        // Colours are compared by their "#rrggbb" names, which leave out alpha, and a missing
        // background gives an empty name that matches nothing.
        const auto background = [&] {
            const auto* drawn = rig.find("keyDialog")->property("background").value<QQuickItem*>();
            return drawn ? drawn->property("color").value<QColor>().name() : QString();
        };
        QCOMPARE(background(), kivLightTheme().color(KivColorScheme::SurfaceContainerHigh).name());
        rig.app.palette().setForcedDark(true);
        QTRY_COMPARE(background(), kivDarkTheme().color(KivColorScheme::SurfaceContainerHigh).name());
    }

    // Submits the untouched field. The refusal shows in two places: the status with the hint in
    // the error colour, and a message bar that explains which key is wanted.
    void anEmptyKeyShowsTheErrorLookAndTheMessage() {
        ScreenRig rig;
        QVERIFY(rig.start());
        rig.home().addKeyManual();
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        QVERIFY(rig.click("keySubmit"));

        QTRY_COMPARE(rig.home().status(), QStringLiteral("Не похоже на ключ Kiv"));
        const QColor errorColour = rig.app.palette().error();
        QTRY_COMPARE(rig.find("loginHint")->property("color").value<QColor>().name(), errorColour.name());
        QTRY_VERIFY(rig.shown("messageBar"));
        QCOMPARE(textOf(rig.find("messageBar")),
                 QStringLiteral("Нужен 8-символьный ключ (как в QR из админки)"));
    }

    void aKeyFromTheClipboardLogsIn() {
        ScreenRig rig;
        rig.serviceKnows(QStringLiteral("ABCD2345"));
        QVERIFY(rig.start());
        // The key sits inside a sentence, in lower case and with a dash. It has to be cut out and
        // normalised to "ABCD2345" before the service is asked.
        QGuiApplication::clipboard()->setText(QStringLiteral("Твой ключ: abcd-2345, не теряй"));
        QVERIFY(rig.click("addKeyButton"));
        QTRY_VERIFY(rig.popupOpen("addKeySheet"));
        QVERIFY(rig.click("addKeyClipboard"));
        QTRY_VERIFY(rig.shown("homeView"));
        // value(0) on an empty list gives an empty result, so a missing fetch shows as a failed
        // comparison, not as an index out of range.
        QCOMPARE(rig.service->fetches.value(0).value(0), QStringLiteral("ABCD2345"));
    }

    // The picker is the desktop's own dialog: the test answers it as the user would.
    void anImageChosenInThePickerLogsInWithItsKeyAndCancellingDoesNothing() {
        ScreenRig rig;
        rig.serviceKnows(QStringLiteral("ABCD2345"));
        QVERIFY(rig.start());
        const QString image = rig.dir.filePath(QStringLiteral("key.png"));
        QVERIFY(qrimages::qrCode(QStringLiteral("kiv://add?code=abcd-2345"), 6).save(image));
        // Searches the visible top-level widgets at every call, because each request opens the
        // picker afresh. It returns null while none is visible, so every use has to follow a wait
        // for it.
        const auto picker = [] {
            QFileDialog* found = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    found = dialog;
            return found;
        };

        rig.home().addKeyViaQr();
        QTRY_VERIFY(picker());
        // Cancelling ends the question without a message and without a request. The second
        // addKeyViaQr() then proves that a cancelled picker does not block the next one.
        picker()->reject();
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QVERIFY(!rig.shown("messageBar"));
        QVERIFY(rig.service->fetches.isEmpty());

        rig.home().addKeyViaQr();
        QTRY_VERIFY(picker());
        // The raster formats the decoder reads, and no other.
        QCOMPARE(picker()->nameFilters(),
                 QStringList{QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif)")});
        picker()->selectFile(image);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(picker(), "accept");
        QTRY_VERIFY(rig.shown("homeView"));
        QCOMPARE(rig.service->fetches.value(0).value(0), QStringLiteral("ABCD2345"));
    }

    void aLinkWithAnotherKeyAsksBeforeReplacingTheLoadedOne() {
        ScreenRig rig;
        rig.savedKey(QStringLiteral("ABCD2345"));
        // A reference to the profile the fake service hands out, so the label set on the next line
        // is the one shown after the switch.
        KivProfile& other = rig.serviceKnows(QStringLiteral("WXYZ6789"));
        other.label = QStringLiteral("Работа");
        // Supplies the label for the question, which is asked before the new key replaces the old
        // one. The loaded key is named by its code, the new one by this label.
        rig.service->keys.insert(other.code, KeyInfo{other.code, other.label, QStringLiteral("active")});
        QVERIFY(rig.start());

        rig.links.deliver(QUrl(QStringLiteral("kiv://add?code=wxyz-6789")));
        QTRY_VERIFY(rig.popupOpen("confirmDialog"));
        QCOMPARE(rig.find("confirmDialog")->property("title").toString(), QStringLiteral("Сменить ключ?"));
        QCOMPARE(rig.find("confirmDialog")->property("text").toString(),
                 QStringLiteral("Сменить ключ «ABCD2345» на «Работа»?"));
        QVERIFY(rig.click("confirmYes"));
        QTRY_COMPARE(textOf(rig.find("displayName")), QStringLiteral("Работа"));
        // Confirming a link also connects, whereas a typed key only logs in and leaves the page at
        // "Не подключено".
        QTRY_COMPARE(rig.home().state(), VpnUiState::Connected);
    }

    void cancellingOrDismissingTheKeyDialogChangesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Отмена") << false;
        QTest::newRow("Escape") << true;
    }
    // Both ways out must end the question with no answer: the status stays as it was before the
    // dialog, and the service is never asked.
    void cancellingOrDismissingTheKeyDialogChangesNothing() {
        QFETCH(bool, escape);
        ScreenRig rig;
        QVERIFY(rig.start());
        const QString statusBefore = rig.home().status();
        rig.home().addKeyManual();
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        if (escape)
            QTest::keyClick(rig.window(), Qt::Key_Escape);
        else
            QVERIFY(rig.click("keyCancel"));
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QCOMPARE(rig.home().status(), statusBefore);
        QVERIFY(rig.service->fetches.isEmpty());
    }

    void aRememberedHideAnswerHidesWithoutAskingAgain() {
        ScreenRig rig;
        QVERIFY(rig.start());
        // close() returns false because the window refuses to close by itself; what happens next
        // depends on the dialog's answer.
        QVERIFY(!rig.window()->close());
        QTRY_VERIFY(rig.popupOpen("closeDialog"));
        QVERIFY(rig.click("closeRemember"));
        QVERIFY(rig.click("closeHide"));

        QTRY_VERIFY(!rig.window()->isVisible());
        // Reads the choice back from the store, which is what the second close relies on.
        QCOMPARE(waitForTask(loadCloseAction(rig.prefs)), CloseAction::Hide);
        rig.window()->show();
        // The second close needs a window that is really on screen again, or the check that it
        // gets hidden would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(rig.window()));
        QVERIFY(!rig.window()->close());
        QTRY_VERIFY(!rig.window()->isVisible());
        QVERIFY(!rig.popupOpen("closeDialog"));
    }

    void escapeClosesTheCloseDialogAndStoresNothing() {
        ScreenRig rig;
        QVERIFY(rig.start());
        QVERIFY(!rig.window()->close());
        QTRY_VERIFY(rig.popupOpen("closeDialog"));
        // Ticked on purpose: the tick alone must store nothing when the dialog is left without
        // choosing hide or exit.
        QVERIFY(rig.click("closeRemember"));
        QTest::keyClick(rig.window(), Qt::Key_Escape);

        QTRY_VERIFY(!rig.popupOpen("closeDialog"));
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QVERIFY(rig.window()->isVisible());
        QVERIFY(!rig.prefs.contains(QStringLiteral("close_action")));
        QCOMPARE(rig.quits, 0);
    }

    void aCloseAnswerOtherThanHideOrExitIsNone_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("Close.Ask") << int(Close::Action::Ask);
        // One past Exit, so Exit has to stay the highest action for this row to test a number
        // outside the enum.
        QTest::newRow("no such action") << int(Close::Action::Exit) + 1;
    }
    void aCloseAnswerOtherThanHideOrExitIsNone() {
        QFETCH(int, action);
        ScreenRig rig;
        QVERIFY(rig.start());
        // Attached before the close so that the signal is not missed. Its first argument
        // identifies the question and is needed to answer it.
        QSignalSpy asked(&rig.screen->ui(), &QmlHomePageUi::closeAsked);
        QVERIFY(!rig.window()->close());
        QTRY_COMPARE(asked.size(), 1);

        // Answers in place of the dialog, which lets the test send values the buttons do not
        // offer. The last argument asks for the answer to be remembered, and still nothing may be
        // stored.
        rig.screen->ui().answerClose(asked.at(0).at(0).toInt(), static_cast<Close::Action>(action), true);
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QVERIFY(rig.window()->isVisible());
        QVERIFY(!rig.prefs.contains(QStringLiteral("close_action")));
        QCOMPARE(rig.quits, 0);
    }

    void exitTakesTheWindowAwayAndQuitsOnceTheTunnelHasStopped() {
        HomePageTiming timing = HomeRig::shortTiming();
        // With a short limit the exit could give up on the held stop and quit before the check
        // that it has not.
        timing.exitTunnelStop = std::chrono::seconds(30); // the test lets the stop end
        ScreenRig rig(timing);
        rig.savedKey(QStringLiteral("ABCD2345"));
        QVERIFY(rig.start());
        QVERIFY(rig.click("powerButton"));
        QTRY_COMPARE(rig.home().state(), VpnUiState::Connected);
        // Held only once connected, so the exit is the first thing to meet the gate.
        rig.tunnel->stopGates.hold = true;

        QVERIFY(!rig.window()->close());
        QTRY_VERIFY(rig.popupOpen("closeDialog"));
        QVERIFY(rig.click("closeExit"));
        // The window is already gone while the tunnel's stop is still waiting at its gate.
        QTRY_VERIFY(!rig.app.window());
        QTRY_COMPARE(rig.tunnel->stopGates.waiting(), 1);
        // Gives a premature quit time to happen; without the pause the next check would pass
        // simply by being early.
        QTest::qWait(50);
        QCOMPARE(rig.quits, 0);
        // Lifted before the gate opens, so a further stop call would not be held again.
        rig.tunnel->stopGates.hold = false;
        rig.tunnel->stopGates.next()->open();
        QTRY_COMPARE(rig.quits, 1);
        QVERIFY(!rig.tunnel->running);
        QVERIFY(!rig.prefs.contains(QStringLiteral("close_action")));
    }

    void aNewQuestionDismissesTheOneStillOpen() {
        ScreenRig rig;
        QVERIFY(rig.start());
        QmlHomePageUi& ui = rig.screen->ui();
        // The outer optional tells whether the task has ended, the inner one what it answered. A
        // value holding nullopt therefore means that the question was closed without an answer.
        std::optional<std::optional<QString>> first;
        spawnInto(ui.askKey(QStringLiteral("ONE")), first);
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        std::optional<std::optional<QString>> second;
        spawnInto(ui.askKey(QStringLiteral("TWO")), second);

        QTRY_VERIFY(first.has_value());
        QCOMPARE(*first, std::nullopt);
        // The dialog is now the second question's, filled with its own suggestion, and submitting
        // it must answer the second task alone.
        QCOMPARE(textOf(rig.find("keyField")), QStringLiteral("TWO"));
        QVERIFY(rig.click("keySubmit"));
        QTRY_VERIFY(second.has_value());
        QCOMPARE(*second, std::optional<QString>(QStringLiteral("TWO")));
    }

    void bannersFollowTheController() {
        ScreenRig rig;
        rig.savedKey(QStringLiteral("ABCD2345"));
        QVERIFY(rig.start());
        QTRY_VERIFY(rig.shown("homeView"));
        QVERIFY(!rig.find("failoverBanner"));

        // A held start keeps the attempt unfinished, which gives the failover banner and the
        // cancel hint time to be seen.
        rig.tunnel->startGates.hold = true;
        QVERIFY(rig.click("powerButton"));
        QTRY_VERIFY(rig.find("failoverBanner"));
        QCOMPARE(rig.find("failoverBanner")->property("title").toString(), QStringLiteral("Сервер 2"));
        QVERIFY(rig.shown("cancelHint"));

        // The failing reset interrupts the attempt still in progress, so one banner has to give
        // way to the other.
        rig.tunnel->resetFailure = QStringLiteral("reset refused");
        rig.home().resetFromBanner();
        QTRY_VERIFY(rig.find("zombieBanner"));
        QTRY_VERIFY(!rig.find("failoverBanner"));
        // Invokes the banner's dismissal by name instead of clicking, then expects the controller
        // to take the banner away.
        rig.find("zombieBanner")->metaObject()->invokeMethod(rig.find("zombieBanner"), "dismissChosen");
        QTRY_VERIFY(!rig.find("zombieBanner"));
    }

    void theSettingsButtonOpensTheSettingsPageUntilItIsLeft_data() {
        QTest::addColumn<bool>("leaveByBackArrow");
        QTest::newRow("back arrow") << true;
        QTest::newRow("application ends") << false;
    }
    // An open settings page counts as one open question until it is left. The rows leave it in two
    // ways, with the back arrow and by shutting the screen down, and the page has to be gone after
    // both.
    void theSettingsButtonOpensTheSettingsPageUntilItIsLeft() {
        ScreenRig rig;
        rig.savedKey(QStringLiteral("ABCD2345"));
        QVERIFY(rig.start());
        QVERIFY(rig.click("settingsButton"));
        QTRY_VERIFY(rig.shown("settingsPage"));
        // The stack is busy while the page slides in. Waiting for the end keeps the later click on
        // the back arrow from landing in the middle of the transition.
        QTRY_VERIFY(!rig.find("pageStack")->property("busy").toBool());
        QCOMPARE(rig.find("pageStack")->property("depth").toInt(), 2);
        QCOMPARE(rig.screen->ui().openQuestions(), 1);
        QVERIFY(rig.find("kivKeyIcon"));

        QFETCH(bool, leaveByBackArrow);
        if (!leaveByBackArrow) {
            // The shutdown has to finish with the page still open, which it can only do by ending
            // the question. The screen is destroyed after that, hence the early return: the checks
            // below would use it.
            waitForTask(rig.screen->shutDown());
            rig.screen.reset();
            QTRY_VERIFY(!rig.find("settingsPage"));
            return;
        }
        QVERIFY(rig.click("backButton"));
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QTRY_COMPARE(rig.find("pageStack")->property("depth").toInt(), 1);
        QTRY_VERIFY(!rig.find("settingsPage"));
        QVERIFY(rig.shown("homeView"));
    }

private:
    // Runs a task in the background and fills the result when it ends; until then the result is
    // empty. Both values are passed as parameters, not captured: parameters live in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of the
    // statement. The result is held by reference and has to outlive the task.
    template <typename T> static void spawnInto(QCoro::Task<T> task, std::optional<T>& result) {
        spawn([](QCoro::Task<T> asked, std::optional<T>& into) -> QCoro::Task<> {
            into = co_await std::move(asked);
        }(std::move(task), result));
    }
};

// Creates a full GUI application, which the window, the file dialog and the clipboard need; the
// guiless variant would not do here.
QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
