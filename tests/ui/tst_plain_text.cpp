// Text from the service, the engine or the user reaches the screens. Markup in it shows as it is written:
// rendered, an <img> would have the window fetch a picture from wherever the text says.
#include "support/screen_rig.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <map>

namespace {

const QString code = QStringLiteral("ABCD2345");

// Sets the scene up over the rig and the hostile text; false when it did not come about.
using Scene = std::function<bool(ScreenRig&, const QString&)>;

// The page can already be shown while the stack is still moving it in, so the wait also asks for
// the stack to be idle. A scene that goes on to use the page relies on that.
bool openSettings(ScreenRig& rig) {
    return rig.start() && rig.click("settingsButton") && QTest::qWaitFor([&] {
               return rig.shown("settingsPage") && !rig.find("pageStack")->property("busy").toBool();
           });
}

// The result of find() is used unchecked, so the settings page must be open before this is called.
QObject* settingsState(ScreenRig& rig) {
    return rig.find("settingsPage")->property("pageState").value<QObject*>();
}

// Each scene prepares the rig before starting it, then waits for the item that should carry the
// text. A test row holds only the scene's name and looks it up here, so a new entry becomes a new
// row by itself.
const std::map<QString, Scene>& scenes() {
    static const std::map<QString, Scene> all = {
        {"home view",
         [](ScreenRig& rig, const QString& text) {
             rig.savedKeyShowing(code, text);
             return rig.start() && QTest::qWaitFor([&] { return rig.shown("homeView"); });
         }},
        {"failure of a connect",
         [](ScreenRig& rig, const QString& text) {
             rig.savedKey(code);
             rig.tunnel->startFailure = text;
             return rig.start() && rig.click("powerButton") &&
                    QTest::qWaitFor([&] { return rig.shown("stateDetail"); });
         }},
        {"failure of a login",
         [](ScreenRig& rig, const QString& text) {
             // The failure is set before the start, and the dialog must be open before the keys
             // are typed, or they would go elsewhere.
             rig.service->down = text;
             if (!rig.start())
                 return false;
             rig.home().addKeyManual();
             if (!QTest::qWaitFor([&] { return rig.popupOpen("keyDialog"); }))
                 return false;
             for (const char key : QByteArrayLiteral("abcd2345"))
                 QTest::keyClick(rig.window(), key);
             return rig.click("keySubmit") && QTest::qWaitFor([&] { return rig.shown("loginDetail"); });
         }},
        {"failover banner",
         [](ScreenRig& rig, const QString& text) {
             rig.savedKeyShowing(code, text);
             rig.tunnel->startGates.hold = true;
             return rig.start() && rig.click("powerButton") &&
                    QTest::qWaitFor([&] { return rig.shown("failoverBanner"); });
         }},
        {"message bar",
         [](ScreenRig& rig, const QString& text) {
             rig.savedKey(code);
             rig.tunnel->resetFailure = text;
             if (!rig.start())
                 return false;
             rig.home().resetFromBanner();
             return QTest::qWaitFor([&] { return rig.shown("messageBar"); });
         }},
        {"question before a link replaces the key",
         [](ScreenRig& rig, const QString& text) {
             // Both keys carry the hostile label, so it is in the question whichever of them is
             // named there. The other key is entered in the service's key list too, as a KeyInfo
             // with the same label.
             rig.savedKey(code).label = text;
             KivProfile& other = rig.serviceKnows(QStringLiteral("WXYZ6789"));
             other.label = text;
             rig.service->keys.insert(other.code, KeyInfo{other.code, other.label, QStringLiteral("active")});
             if (!rig.start())
                 return false;
             rig.links.deliver(QUrl(QStringLiteral("kiv://add?code=wxyz-6789")));
             return QTest::qWaitFor([&] { return rig.popupOpen("confirmDialog"); });
         }},
        {"settings with its target group list open",
         [](ScreenRig& rig, const QString& text) {
             rig.savedKeyShowing(code, text);
             if (!openSettings(rig))
                 return false;
             // The list is a popup object of its own, reached through the control's property. Its
             // "opened" turns true only when the opening has finished, so the entries are in place
             // when the items are collected.
             QObject* list = rig.find("alwaysTargetGroup")->property("popup").value<QObject*>();
             QMetaObject::invokeMethod(list, "open");
             return QTest::qWaitFor([&] { return list->property("opened").toBool(); });
         }},
        {"settings with a single server",
         [](ScreenRig& rig, const QString& text) {
             KivProfile& profile = rig.savedKeyShowing(code, text);
             // This changes the rig's own profile through the reference and has to come before
             // openSettings(), which starts the rig.
             profile.endpoints.resize(1);
             return openSettings(rig) && QTest::qWaitFor([&] { return rig.shown("singleServerRow"); });
         }},
        {"group editor",
         [](ScreenRig& rig, const QString& text) {
             rig.savedKeyShowing(code, text);
             if (!openSettings(rig))
                 return false;
             // The call goes by name and its result is not looked at; if it fails, the wait below
             // runs out and the scene returns false.
             QMetaObject::invokeMethod(settingsState(rig), "editGroup", Q_ARG(bool, true), Q_ARG(int, 0));
             return QTest::qWaitFor([&] {
                 return rig.shown("groupEditorPage") && !rig.find("pageStack")->property("busy").toBool();
             });
         }},
    };
    return all;
}

// Items with the markup, split by how they show it. A test passes only with rendered empty and
// plain above zero.
struct MarkupItems {
    int plain = 0;
    QStringList rendered;
};

// Every text item under the root (the window's root holds the pages, popups and dialogs) whose text
// carries the markup.
void collectMarkupItems(QQuickItem* item, MarkupItems& found) {
    // The check goes by class name and covers types derived from it. Visibility is not asked
    // about, so hidden items count as well.
    if (item->inherits("QQuickText") && item->property("text").toString().contains(QStringLiteral("<img"))) {
        // Anything but PlainText counts as rendered, including the default AutoText, which turns
        // to rich text when the content looks like markup.
        if (item->property("textFormat").toInt() == Qt::PlainText)
            ++found.plain;
        else
            found.rendered << QStringLiteral("%1 \"%2\"")
                                  .arg(item->objectName().isEmpty() ? item->metaObject()->className()
                                                                    : item->objectName(),
                                       item->property("text").toString());
    }
    for (QQuickItem* child : item->childItems())
        collectMarkupItems(child, found);
}

} // namespace

class PlainTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set before every row, because the setting lasts only for the test function being run. QML
    // warnings name their qrc:/ source, so a broken binding in a scene fails the row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/"))); }

    void outsideTextShowsItsMarkupAsText_data() {
        QTest::addColumn<QString>("scene");
        for (const auto& [name, scene] : scenes())
            QTest::newRow(qPrintable(name)) << name;
    }

    void outsideTextShowsItsMarkupAsText() {
        QFETCH(QString, scene);
        // Where the picture would come from: nothing may connect.
        QTcpServer imageHost;
        // Without a port given the system picks a free one, so the host must be listening before
        // its port can go into the hostile text.
        QVERIFY(imageHost.listen(QHostAddress::LocalHost));
        int fetches = 0;
        connect(&imageHost, &QTcpServer::newConnection, this, [&] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* connection = imageHost.nextPendingConnection()) {
                ++fetches;
                connection->close();
            }
        });
        const QString hostile = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"> <b>Сервер</b>")
                                    .arg(imageHost.serverPort());

        ScreenRig rig;
        QVERIFY(scenes().at(scene)(rig, hostile));
        QTest::qWait(300); // time for a fetch to reach the host

        MarkupItems found;
        collectMarkupItems(rig.window()->contentItem(), found);
        QVERIFY2(found.rendered.isEmpty(), qPrintable(found.rendered.join(QStringLiteral("; "))));
        // Without this, a scene that never showed the text would pass, having nothing rendered
        // either.
        QVERIFY2(found.plain > 0, "the text reached no item");
        QCOMPARE(fetches, 0);

        // The group editor leaves first, as the user would leave it, before its state goes with the rig.
        if (QObject* editor = rig.find("groupEditorPage")) {
            auto* back = editor->findChild<QQuickItem*>(QStringLiteral("backButton"));
            // The click needs window coordinates: the middle of a 40 by 40 button placed at (10,
            // 10) is (30, 30).
            QTest::mouseClick(rig.window(), Qt::LeftButton, {},
                              back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
            QTRY_VERIFY(!rig.find("groupEditorPage"));
        }
    }
};

// The scenes open a window, so this test needs a GUI application, not just the core one.
QTEST_MAIN(PlainTextTest)
#include "tst_plain_text.moc"
