/*
 * Loads the QML controls of the Kiv module one at a time and checks what they show and how they
 * answer the mouse and the keyboard. Tests that need a window build a ControlView, which gives its
 * engine the module and a light palette, loads the control and waits until the window is exposed;
 * the others create their QML or ask for images through an engine without a window. Children are
 * found by objectName and compared by property. One message handler serves the whole run, and
 * cleanup fails a row that left a warning behind.
 */
#include "ui/kiv_module.h"
#include "ui/svg_icon_provider.h"
#include "model/vpn_ui_state.h"
#include "platform/preference_store.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/kiv_palette.h"
#include "ui/theme/kiv_theme.h"

#include <QAccessible>
#include <QImage>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Shared by the message handler and ControlView, which adds its load errors; init empties it
// before a row and cleanup judges it afterwards.
QStringList collectedWarnings;
// Called without a null check, so it has to hold a handler while collectWarnings is installed. Qt
// Test has put its own in place by the time initTestCase runs.
QtMessageHandler previousHandler = nullptr;

// Every warning counts: a broken binding or a missing module only ever shows up as one.
void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        collectedWarnings << message;
    // Passing the message on keeps it in the test log as well as in the list.
    previousHandler(type, context, message);
}

// The module and a light palette for an engine of the test's own, as the application's engine has them.
class LightScreens {
public:
    // The engine owns the palette; the theme it follows must outlive the engine.
    void serve(QQmlEngine& engine) {
        // Both steps have to come before any QML is loaded into the engine, since controls resolve
        // the module and its palette while they are created.
        useKivModule(engine);
        new KivPalette(
            theme, [] { return false; }, &engine);
    }

private:
    // The order matters: the preference file lies in the directory and the theme reads the
    // preferences, so each member is built after the one it uses and destroyed before it.
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    KivThemeController theme{prefs};
};

// One control from the module, alone in its own window, over the light palette.
class ControlView {
public:
    // A control that fails to load leaves its errors in collectedWarnings and `exposed` false, so
    // a test that checks `exposed` first stops before it touches a null root.
    ControlView(const QString& name, const QVariantMap& properties) {
        screens.serve(*view.engine());
        // Initial properties are applied while the root object is being created, so they must be
        // set before the source; set later, they would miss a control that requires them.
        view.setInitialProperties(properties);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kiv/controls/%1.qml").arg(name)));
        for (const QQmlError& error : view.errors())
            collectedWarnings << error.toString();
        if (!root())
            return;
        view.show();
        // Clicks, hovering and grabbed images depend on a window that is really on screen, so the
        // result is kept for the test to check.
        exposed = QTest::qWaitForWindowExposed(&view);
    }

    QQuickItem* root() const { return view.rootObject(); }

    // Searches the whole tree below the root, not just direct children. Null when the root did not
    // load or no item has that name.
    QQuickItem* item(const QString& objectName) const {
        return root() ? root()->findChild<QQuickItem*>(objectName) : nullptr;
    }

    void click(QQuickItem* target, QPointF at) {
        // The point is given in the target's own coordinates; the scene's coordinates are those of
        // the window, which is what mouseClick expects, rounded to whole pixels.
        QTest::mouseClick(&view, Qt::LeftButton, {}, target->mapToScene(at).toPoint());
    }
    void clickCentre(QQuickItem* target) {
        click(target, QPointF(target->width() / 2, target->height() / 2));
    }

    // Declared before the view so that it is destroyed after it: the view's engine owns the
    // palette, and the palette follows the theme kept in here.
    LightScreens screens;
    QQuickView view;
    bool exposed = false;
};

// Signals declared in QML have no C++ member to point at, so the signal is looked up by its
// signature, parentheses included, as in "pressed()". A signature the object lacks gives index -1
// and a spy that counts nothing. The spy is a QObject and cannot be copied, hence the pointer.
std::unique_ptr<QSignalSpy> spyOn(QObject* object, const char* signal) {
    const QMetaObject* meta = object->metaObject();
    return std::make_unique<QSignalSpy>(object, meta->method(meta->indexOfSignal(signal)));
}

// Reads the name a screen reader would get. An item without an accessible interface gives an empty
// string, so the comparison fails instead of crashing.
QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// NoRole stands for an item without an accessible interface, which no test here expects.
QAccessible::Role accessibleRole(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->role() : QAccessible::NoRole;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. init and cleanup surround each row, not just each
// slot.
class ControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Installed once for the run; the handler it replaces is kept both for forwarding and for
    // cleanupTestCase to put back.
    void initTestCase() { previousHandler = qInstallMessageHandler(collectWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    void init() { collectedWarnings.clear(); }
    // Runs after the test slot has returned, when its local views and engines are already gone, so
    // warnings raised during their destruction count too.
    void cleanup() {
        QVERIFY2(collectedWarnings.isEmpty(), qPrintable(collectedWarnings.join(QLatin1Char('\n'))));
    }

    void powerButtonFollowsTheState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("spinning");
        QTest::newRow("idle") << int(VpnUiState::Idle) << "Подключить" << QColor(0x8B, 0x92, 0x9A) << false;
        QTest::newRow("connecting") << int(VpnUiState::Connecting) << "Отменить" << QColor(0xE6, 0xA7, 0x00)
                                    << true;
        QTest::newRow("connected") << int(VpnUiState::Connected) << "Отключить" << QColor(0x2B, 0xB6, 0x73)
                                   << false;
        QTest::newRow("failed") << int(VpnUiState::Failed) << "Повторить" << QColor(0xE0, 0x45, 0x45)
                                << false;
    }
    // The state changes on a live control, so the row covers updating as well as first display.
    // The starting value is Failed minus the row's state; for the failed row that is 0.
    void powerButtonFollowsTheState() {
        QFETCH(int, state);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        QFETCH(bool, spinning);
        // Start from the other end so every row also shows the change from one state to the next.
        ControlView control(QStringLiteral("PowerConnectButton"),
                            {{QStringLiteral("vpnState"), int(VpnUiState::Failed) - state}});
        QVERIFY(control.exposed);
        QQuickItem* button = control.root();
        button->setProperty("vpnState", state);

        QCOMPARE(accessibleRole(button), QAccessible::Button);
        QCOMPARE(accessibleName(button), label);
        // Looked up as a plain QObject because item() finds only QQuickItem, and a Qt Quick
        // Controls tool tip is a popup, not an item.
        QObject* toolTip = button->findChild<QObject*>(QStringLiteral("toolTip"));
        QVERIFY(toolTip);
        QCOMPARE(toolTip->property("text").toString(), label);
        QCOMPARE(control.item(QStringLiteral("spinner"))->isVisible(), spinning);
        // Polled, unlike the label and the visibility, so that a colour which takes some time to
        // arrive also passes.
        QTRY_COMPARE(control.item(QStringLiteral("icon"))->property("color").value<QColor>(), colour);
        // The arc, made only while spinning, is drawn in the state's colour.
        auto* arc = control.item(QStringLiteral("spinner"))->property("item").value<QQuickItem*>();
        // A null item is the expected result in the rows that do not spin, so the pointer is
        // compared with the row's flag before it is used.
        QCOMPARE(arc != nullptr, spinning);
        if (arc) {
            // Comparing rgba() reduces both colours to eight bits a channel, which hides rounding
            // differences in the stored alpha: 0.55 becomes 140 of 255 on both sides.
            QColor faded = colour;
            faded.setAlphaF(0.55f);
            QTRY_COMPARE(arc->property("color").value<QColor>().rgba(), faded.rgba());
        }

        const auto pressed = spyOn(button, "pressed()");
        control.clickCentre(button);
        QCOMPARE(pressed->count(), 1);
    }

    // Measured from (84, 84), the corner point lies about 110 away (78 times the root of 2) and
    // the two edge points 81, so a round hit area can refuse the first and take the others, while
    // a square one would take all three.
    void powerButtonAnswersOnlyOnTheCircle_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("presses");
        QTest::newRow("corner of its square") << QPointF(6, 6) << 0;
        QTest::newRow("just inside the top edge") << QPointF(84, 3) << 1;
        QTest::newRow("just inside the left edge") << QPointF(3, 84) << 1;
    }
    void powerButtonAnswersOnlyOnTheCircle() {
        QFETCH(QPointF, at);
        QFETCH(int, presses);
        ControlView control(QStringLiteral("PowerConnectButton"), {});
        QVERIFY(control.exposed);
        const auto pressed = spyOn(control.root(), "pressed()");
        control.click(control.root(), at);
        QCOMPARE(pressed->count(), presses);
    }

    void powerButtonShowsItsLabelOnHover() {
        ControlView control(QStringLiteral("PowerConnectButton"), {{QStringLiteral("vpnState"), 2}});
        QVERIFY(control.exposed);
        QObject* toolTip = control.root()->findChild<QObject*>(QStringLiteral("toolTip"));
        // Checked before the pointer moves, so that the tool tip seen afterwards can only come
        // from hovering.
        QVERIFY(!toolTip->property("visible").toBool());
        QTest::mouseMove(&control.view, QPoint(84, 84));
        // Polled because a tool tip may open after a delay. The expected text is the label the
        // connected row has in the state test.
        QTRY_VERIFY(toolTip->property("visible").toBool());
        QCOMPARE(toolTip->property("text").toString(), QStringLiteral("Отключить"));
    }

    // The two flags are crossed: a press needs enabled and not busy, while the faded icon follows
    // busy alone, so a button that is merely disabled keeps an opacity of 1.
    void addKeyButtonTakesTapsOnlyWhenReady_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("presses");
        QTest::addColumn<qreal>("iconOpacity");
        QTest::newRow("ready") << false << true << 1 << 1.0;
        QTest::newRow("busy") << true << true << 0 << 0.45;
        QTest::newRow("disabled") << false << false << 0 << 1.0;
        QTest::newRow("busy and disabled, as during a login") << true << false << 0 << 0.45;
    }
    void addKeyButtonTakesTapsOnlyWhenReady() {
        QFETCH(bool, busy);
        QFETCH(bool, enabled);
        QFETCH(int, presses);
        QFETCH(qreal, iconOpacity);
        ControlView control(QStringLiteral("AddProfileButton"), {});
        QVERIFY(control.exposed);
        QQuickItem* button = control.root();
        // Set after creation, so the bindings have to follow a change and not just a starting
        // value.
        button->setProperty("busy", busy);
        button->setProperty("enabled", enabled);

        QCOMPARE(accessibleRole(button), QAccessible::Button);
        QCOMPARE(accessibleName(button), QStringLiteral("Добавить ключ"));
        QCOMPARE(control.item(QStringLiteral("spinner"))->isVisible(), busy);
        QTRY_COMPARE(control.item(QStringLiteral("icon"))->opacity(), iconOpacity);

        const auto pressed = spyOn(button, "pressed()");
        control.clickCentre(button);
        QCOMPARE(pressed->count(), presses);

        // The keyboard reaches it as well, under the same rules.
        button->forceActiveFocus();
        // A disabled item does not get active focus, so its ring stays hidden. A busy one that is
        // enabled still takes focus and shows the ring, though it answers no press.
        QCOMPARE(control.item(QStringLiteral("focusRing"))->isVisible(), enabled);
        QTest::keyClick(&control.view, Qt::Key_Space);
        QTest::keyClick(&control.view, Qt::Key_Return);
        // The spy still holds the earlier click: in the ready row one click, Space and Return make
        // 3, and in the other rows 3 times 0 stays 0.
        QCOMPARE(pressed->count(), 3 * presses);
    }

    // The signals are written as full signatures because spyOn looks them up that way. Each banner
    // appears with both of its buttons, the chosen and the other signal swapped.
    void bannerButtonsReportTheChoice_data() {
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("other");
        QTest::newRow("failover wait")
            << "FailoverBanner"
            << "waitButton" << QByteArray("waitChosen()") << QByteArray("tryChosen()");
        QTest::newRow("failover try")
            << "FailoverBanner"
            << "tryButton" << QByteArray("tryChosen()") << QByteArray("waitChosen()");
        QTest::newRow("zombie hide") << "ZombieVpnBanner"
                                     << "dismissButton" << QByteArray("dismissChosen()")
                                     << QByteArray("resetChosen()");
        QTest::newRow("zombie reset")
            << "ZombieVpnBanner"
            << "resetButton" << QByteArray("resetChosen()") << QByteArray("dismissChosen()");
    }
    void bannerButtonsReportTheChoice() {
        QFETCH(QString, banner);
        QFETCH(QString, button);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, other);
        QVariantMap properties;
        if (banner == QLatin1String("FailoverBanner"))
            properties.insert(QStringLiteral("title"), QStringLiteral("Нидерланды 2"));
        ControlView control(banner, properties);
        QVERIFY(control.exposed);
        const auto chosenSpy = spyOn(control.root(), chosen.constData());
        // The second spy catches a button wired to both signals or to the wrong one, which a count
        // on the chosen signal alone could miss.
        const auto otherSpy = spyOn(control.root(), other.constData());

        control.clickCentre(control.item(button));
        QCOMPARE(chosenSpy->count(), 1);
        QCOMPARE(otherSpy->count(), 0);
    }

    // The same banner goes from busy to idle, so the test shows that the buttons are blocked
    // during a reset and that they come back afterwards.
    void zombieBannerWaitsForARunningReset() {
        ControlView control(QStringLiteral("ZombieVpnBanner"), {{QStringLiteral("busy"), true}});
        QVERIFY(control.exposed);
        QQuickItem* dismiss = control.item(QStringLiteral("dismissButton"));
        QQuickItem* reset = control.item(QStringLiteral("resetButton"));
        QQuickItem* resetText = reset->findChild<QQuickItem*>(QStringLiteral("buttonText"));
        QQuickItem* resetSpinner = reset->findChild<QQuickItem*>(QStringLiteral("buttonSpinner"));
        QVERIFY(resetText && resetSpinner);
        const auto resetSpy = spyOn(control.root(), "resetChosen()");
        const auto dismissSpy = spyOn(control.root(), "dismissChosen()");

        QVERIFY(!dismiss->isEnabled());
        QVERIFY(!reset->isEnabled());
        QVERIFY(resetSpinner->isVisible());
        QVERIFY(!resetText->isVisible());
        QCOMPARE(resetSpinner->size(), QSizeF(18, 18));
        // The clicks go through the window to the disabled buttons, as a user's would; the counts
        // are added, so a single signal from either fails the check.
        control.clickCentre(dismiss);
        control.clickCentre(reset);
        QCOMPARE(resetSpy->count() + dismissSpy->count(), 0);

        control.root()->setProperty("busy", false);
        QVERIFY(dismiss->isEnabled());
        QVERIFY(reset->isEnabled());
        QVERIFY(!resetSpinner->isVisible());
        QVERIFY(resetText->isVisible());
        QCOMPARE(resetText->property("text").toString(), QStringLiteral("Сбросить"));
        control.clickCentre(reset);
        // A count of exactly 1 also shows that the click made while busy was dropped and not kept
        // for later.
        QCOMPARE(resetSpy->count(), 1);
    }

    void failoverTitleWrapsInsideTheCard_data() {
        QTest::addColumn<qreal>("width");
        QTest::newRow("own width") << qreal(-1);
        QTest::newRow("narrow window") << qreal(260);
    }
    // One card is measured with a short title and then with a long one, so the growth in height is
    // relative to the same card and does not depend on the font.
    void failoverTitleWrapsInsideTheCard() {
        QFETCH(qreal, width);
        ControlView control(QStringLiteral("FailoverBanner"),
                            {{QStringLiteral("title"), QStringLiteral("Рига")}});
        QVERIFY(control.exposed);
        QQuickItem* card = control.root();
        // A negative width leaves the card at its own. By default a QQuickView takes its size from
        // the root item, so narrowing the card narrows the window with it.
        if (width > 0)
            card->setWidth(width);
        QQuickItem* message = control.item(QStringLiteral("message"));
        QCOMPARE(message->property("lineCount").toInt(), 1);
        const qreal shortHeight = card->implicitHeight();

        card->setProperty("title",
                          QStringLiteral("Франкфурт-на-Майне, резервный узел номер три для тех, кому не "
                                         "повезло с основным"));
        QVERIFY(message->property("lineCount").toInt() > 1);
        QTRY_VERIFY(card->implicitHeight() > shortHeight); // the column settles on the next polish
        QVERIFY(card->width() <= 340);
        if (width > 0)
            QCOMPARE(card->width(), width);
        // contentWidth is the widest laid-out line, so this catches a word sticking out of the
        // text item; the next check catches the text item sticking out of the card.
        QVERIFY(message->property("contentWidth").toReal() <= message->width());
        QVERIFY(message->mapRectToItem(card, message->boundingRect()).right() <= card->width());
        // The card grows with the text: the buttons stay inside it.
        for (const char* name : {"waitButton", "tryButton"}) {
            QQuickItem* button = control.item(QString::fromLatin1(name));
            // The button's rectangle is moved into the card's coordinates and held against the
            // implicit height, the height the card asks for with the long title.
            const QRectF area = button->mapRectToItem(card, QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(QRectF(0, 0, card->width(), card->implicitHeight()).contains(area), name);
        }
        const qreal wait = control.item(QStringLiteral("waitButton"))->width();
        QCOMPARE(control.item(QStringLiteral("tryButton"))->width(), wait);
    }

    void keyIconTakesItsTint_data() {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("palette's on-surface")
            << QByteArray("KivKeyIcon { }") << kivLightTheme().color(KivColorScheme::OnSurface);
        QTest::newRow("given colour")
            << QByteArray("KivKeyIcon { color: \"#2bb673\" }") << QColor(0x2B, 0xB6, 0x73);
    }
    // The surrounding item sets a Material foreground of its own that neither row expects, so an
    // icon that took its colour from the Material style would fail.
    void keyIconTakesItsTint() {
        QFETCH(QByteArray, icon);
        QFETCH(QColor, colour);
        // Declared before the engine so that it is destroyed after it. The created root, declared
        // last, goes first.
        LightScreens screens;
        QQmlEngine engine;
        screens.serve(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.Material\nimport Kiv\n"
                          "Item { Material.foreground: \"#123456\"\n" +
                              icon + " }",
                          QUrl(QStringLiteral("qrc:/tst_controls/KeyIconCase.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QObject* key = root->findChild<QObject*>(QStringLiteral("kivKeyIcon"));
        QVERIFY(key);
        QCOMPARE(key->property("color").value<QColor>(), colour);
        QCOMPARE(key->property("size").toReal(), 24.0);
    }

    // Looks at actual pixels: a red icon on a white window may contain only white, red and
    // mixtures of the two, so a part that kept another colour shows up.
    void keyIconIsDrawnInItsTintOnly() {
        ControlView control(QStringLiteral("KivKeyIcon"),
                            {{QStringLiteral("size"), 48}, {QStringLiteral("color"), QColor(Qt::red)}});
        QVERIFY(control.exposed);
        control.view.setColor(Qt::white);
        QCOMPARE(control.root()->size(), QSizeF(48, 48));
        const QImage image = control.view.grabWindow().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        int drawn = 0, solid = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Background, or a spot the icon leaves empty; it is not counted.
                if (pixel == QColor(Qt::white))
                    continue;
                ++drawn;
                // Red laid over white at any coverage keeps full red and equal green and blue.
                QVERIFY2(pixel.red() >= 250 && qAbs(pixel.green() - pixel.blue()) <= 3,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
                // Over white, green falls as coverage rises: at half coverage it is about 128, and
                // below 10 the red covers roughly 96 percent or more.
                if (pixel.green() < 10)
                    ++solid;
            }
        }
        // Keeps an empty or nearly invisible icon from passing the colour check: of 2304 pixels
        // more than 384 must be touched and more than 230 nearly solid.
        QVERIFY(drawn > 48 * 48 / 6);
        QVERIFY(solid > 48 * 48 / 10);
    }

    // An invalid QSize means "no size asked" in the second column and "no image expected" in the
    // third. A side of 0 is filled in from the other, so 48 by 0 gives 48 by 48. The last row
    // tries to reach an existing icon through a path, which must give nothing.
    void iconsAreDrawnAtTheSizeAskedFor_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("natural size") << QStringLiteral("power") << QSize() << QSize(24, 24);
        QTest::newRow("both sides") << QStringLiteral("power") << QSize(72, 72) << QSize(72, 72);
        QTest::newRow("width only") << QStringLiteral("plus") << QSize(48, 0) << QSize(48, 48);
        QTest::newRow("height only") << QStringLiteral("plus") << QSize(0, 36) << QSize(36, 36);
        QTest::newRow("unknown") << QStringLiteral("nothing") << QSize(24, 24) << QSize();
        QTest::newRow("outside the folder") << QStringLiteral("../icons/plus") << QSize(24, 24) << QSize();
    }
    void iconsAreDrawnAtTheSizeAskedFor() {
        QFETCH(QString, name);
        QFETCH(QSize, asked);
        QFETCH(QSize, drawn);
        QQmlEngine engine;
        useKivModule(engine);
        // The engine hands out the base class of image providers, so a cast is needed to call
        // requestImage; null means that no provider is registered under that id or that it is of
        // another kind.
        auto* icons = dynamic_cast<QQuickImageProvider*>(engine.imageProvider(SvgIconProvider::providerId()));
        QVERIFY(icons);
        QSize told;
        const QImage image = icons->requestImage(name, &told, asked);
        // For a refused name only the null image matters; the reported size is not looked at.
        if (!drawn.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), drawn);
        QCOMPARE(told, drawn);
        // Drawn, and transparent around the drawing.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                covered += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        // More than a twentieth of the pixels must be over half opaque, which for 24 by 24 means
        // at least 29 of 576.
        QVERIFY(covered > image.width() * image.height() / 20);
    }

    // A tick must change the text inside the existing cells. Had the cells been created anew, the
    // pointers taken before the tick would differ from those after it.
    void sessionClockKeepsItsCellsAsItTicks() {
        LightScreens screens;
        QQmlEngine engine;
        screens.serve(engine);
        QQmlComponent component(&engine);
        component.setData("import Kiv\nSessionClock { text: \"00:59\" }",
                          QUrl(QStringLiteral("qrc:/tst_controls/ClockCase.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // Only direct children with a `glyph` property count as cells; other helper items among
        // the children are passed over.
        const auto cells = [&root] {
            QList<QQuickItem*> found;
            for (QQuickItem* child : qobject_cast<QQuickItem*>(root.get())->childItems())
                if (child->property("glyph").isValid())
                    found << child;
            return found;
        };
        const auto shown = [&cells] {
            QString text;
            for (const QQuickItem* cell : cells())
                text += cell->property("text").toString();
            return text;
        };
        QCOMPARE(shown(), QStringLiteral("00:59"));
        const QList<QQuickItem*> before = cells();
        // The cells of "0" and "9" must be equally wide, so the clock does not shift as its digits
        // change.
        QCOMPARE(before.at(0)->width(), before.at(4)->width());

        root->setProperty("text", QStringLiteral("01:00"));
        QCOMPARE(shown(), QStringLiteral("01:00"));
        QCOMPARE(cells(), before);

        root->setProperty("text", QStringLiteral("1:00:00"));
        // Going from five characters to seven needs more cells, so only the text is compared here,
        // not the identity of the cells.
        QCOMPARE(shown(), QStringLiteral("1:00:00"));
    }
};

// The tests open windows and create Quick items, so the generated main must set up a GUI
// application. The moc output is included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
