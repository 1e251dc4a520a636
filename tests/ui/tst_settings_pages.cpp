/*
 * Operates the settings page's QML with simulated clicks and keys in a shown window, and checks
 * that they reach the page state and that pages come and go on the stack. Before each test init
 * builds the rig, the engine with its palette and the harness window, then pushes the settings
 * page; cleanup takes them down in reverse. Items are looked up by objectName on the top page
 * only. After each step that changes pages a test waits for settled() to name the expected one,
 * since lookups and clicks depend on which page is on top.
 */
#include "ui/domain_group_editor_state.h"
#include "ui/kiv_module.h"
#include "ui/settings_page_state.h"
#include "support/settings_rig.h"
#include "ui/theme/kiv_palette.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
// The application's window in small: a stack of pages, as the settings page is pushed in the real one.
const QByteArray harness = "import QtQuick\n"
                           "import QtQuick.Controls\n"
                           "import QtQuick.Controls.Material\n"
                           "import Kiv\n"
                           "ApplicationWindow {\n"
                           "    width: 420; height: 1800; visible: true\n"
                           "    Material.accent: KivPalette.primary\n"
                           "    color: KivPalette.surface\n"
                           "    StackView {\n"
                           "        id: stack; objectName: \"stack\"; anchors.fill: parent\n"
                           "        initialItem: Item { objectName: \"home\" }\n"
                           "    }\n"
                           "    function open(url, properties) { return stack.push(url, properties) }\n"
                           "}\n";

// Searches depth first and returns the first visible match in child order, or null. Hidden items
// are passed over, so finding an item also shows that it is visible.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// Tests address these groups by position, counted from 0: alwaysGroup1 is g2 and neverGroup0 is
// n1. The always side starts with two groups, so adding one makes three and deleting one leaves
// one.
RoutingState routing() {
    RoutingState state;
    state.alwaysDomainGroups = {
        SettingsRig::group("g1", QStringLiteral("Видео"), {"a.example", "b.example"}, 10),
        SettingsRig::group("g2", QStringLiteral("Работа"), {"c.example"}, 20)};
    state.neverDomainGroups = {SettingsRig::group("n1", QStringLiteral("Банки"), {"bank.example"}, 10)};
    return state;
}
} // namespace

// The slots init and cleanup run around each test, so each starts on a fresh settings page with
// three servers, s2 chosen and the groups from routing().
class SettingsPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsRig> m_rig;
    // Sits between the rig and the window so that, should cleanup not run, members are still
    // destroyed in the same order: window, engine, rig.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    QQuickItem* stack() const { return findItem(m_window->contentItem(), QStringLiteral("stack")); }
    QQuickItem* top() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    // The page on top once the stack has come to rest.
    QString settled() const {
        // Empty while a transition runs or nothing is on top, which matches no page name and so
        // keeps QTRY_COMPARE polling.
        return stack()->property("busy").toBool() || !top() ? QString() : top()->objectName();
    }
    // Starting from the top page keeps a same-named item on a page below, such as backButton, from
    // being found instead.
    QQuickItem* item(const QString& name) const { return findItem(top(), name); }

    // The click goes to a point in the window, not to the item itself, so the item's centre must
    // lie inside the window and be uncovered. False means that no visible item has the name.
    bool click(const QString& name) {
        QQuickItem* target = item(name);
        if (!target)
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // The click gives the field the focus, and the keys then go to whatever has it. Text must be
    // Latin-1, as each character is sent as one byte.
    bool type(const QString& field, const QString& text) {
        if (!click(field))
            return false;
        for (const QChar character : text)
            QTest::keyClick(m_window.get(), character.toLatin1());
        return true;
    }

private Q_SLOTS:
    void init() {
        // Every warning fails the test but one Qt prints of itself when a frame comes late, as it does on
        // a slow or loaded machine.
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("^(?!QUnifiedTimer::stopAnimationDriver: driver is not running$).*")));
        m_rig = std::make_unique<SettingsRig>();
        m_rig->open(SettingsRig::profile(3, QStringLiteral("Семья")), routing(), QStringLiteral("s2"));
        m_engine = std::make_unique<QQmlEngine>();
        // Comes before the harness is loaded, because its QML imports Kiv.
        useKivModule(*m_engine);
        // The engine's palette, which it owns.
        new KivPalette(
            m_rig->theme, [] { return false; }, m_engine.get());
        QQmlComponent component(m_engine.get());
        component.setData(harness, QUrl(QStringLiteral("qrc:/tests/harness.qml")));
        QObject* root = component.create();
        QVERIFY2(root, qPrintable(component.errorString()));
        // The window now owns the root object. A root of another type would give null here and
        // fail the next check.
        m_window.reset(qobject_cast<QQuickWindow*>(root));
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVariant pushed;
        // Hands the page to QML as a plain QObject pointer; the rig keeps the owning one.
        const QVariantMap properties{
            {QStringLiteral("pageState"), QVariant::fromValue<QObject*>(m_rig->page.get())}};
        // Functions declared in QML take and return QVariant, so the arguments have to be wrapped
        // as such for the call to match.
        QVERIFY(QMetaObject::invokeMethod(
            m_window.get(), "open", Q_RETURN_ARG(QVariant, pushed),
            Q_ARG(QVariant, QUrl(QStringLiteral("qrc:/qt/qml/Kiv/pages/SettingsPage.qml"))),
            Q_ARG(QVariant, properties)));
        QTRY_COMPARE(settled(), QStringLiteral("settingsPage"));
    }

    // The order matters: the window's items use the page state and the palette, the engine owns
    // that palette, and the palette refers to the rig's theme.
    void cleanup() {
        m_window.reset();
        m_engine.reset();
        m_rig.reset();
    }

    void settingsRowsReachTheState() {
        QVERIFY(click(QStringLiteral("theme_dark")));
        QCOMPARE(m_rig->theme.preference(), KivThemePreference::Dark);
        QVERIFY(item(QStringLiteral("theme_dark"))->property("checked").toBool());

        // The server chosen in init is marked before another is clicked, so the page shows the
        // stored choice and not just the last click.
        QVERIFY(item(QStringLiteral("server_s2"))->property("checked").toBool());
        QVERIFY(click(QStringLiteral("server_s3")));
        QCOMPARE(m_rig->endpointChanges, QStringList{"s3"});

        QVERIFY(click(QStringLiteral("mode_blacklist")));
        QCOMPARE(m_rig->page->routing().mode, ProxyMode::Blacklist);

        QVERIFY(type(QStringLiteral("alwaysDomainField"), QStringLiteral("new.example")));
        QVERIFY(click(QStringLiteral("alwaysAddDomain")));
        QVERIFY(m_rig->page->routing().alwaysDomains.contains(QStringLiteral("new.example")));
        // Adding clears the text in the state, and the field has to follow it.
        QCOMPARE(item(QStringLiteral("alwaysDomainField"))->property("text").toString(), QString());

        QVERIFY(click(QStringLiteral("neverGroup0Switch")));
        QVERIFY(!m_rig->page->routing().neverDomainGroups[0].enabled);
        // The three are the mode, the added domain and the group switch. Theme and server go out
        // by other ways and do not count.
        QCOMPARE(m_rig->sent.size(), std::size_t(3));
    }

    void newGroupThroughTheEditorPage() {
        QVERIFY(click(QStringLiteral("alwaysAddGroup")));
        QTRY_COMPARE(settled(), QStringLiteral("groupEditorPage"));
        QVERIFY(item(QStringLiteral("deleteGroupRow")));
        // Typed as a full address in mixed case; the group must end up with only the lower-case
        // host, films.example.
        QVERIFY(type(QStringLiteral("domainField"), QStringLiteral("https://Films.Example/top")));
        QVERIFY(click(QStringLiteral("addDomainButton")));
        QCOMPARE(item(QStringLiteral("domainsHeading"))->property("text").toString(),
                 QStringLiteral("Домены в группе (1)"));
        QVERIFY(click(QStringLiteral("saveButton")));

        QTRY_COMPARE(settled(), QStringLiteral("settingsPage"));
        QTRY_COMPARE(m_rig->page->routing().alwaysDomainGroups.size(), std::size_t(3));
        // A new group goes to the end of its side, after the two from routing().
        const RoutingDomainGroup& added = m_rig->page->routing().alwaysDomainGroups.back();
        // No name was typed, so the group keeps the one the editor starts with.
        QCOMPARE(added.label, QStringLiteral("Новая группа"));
        QCOMPARE(added.domains.front().domain, QStringLiteral("films.example"));
        // The editor goes once its page is gone.
        QTRY_COMPARE(m_rig->page->findChildren<DomainGroupEditorPageState*>().size(), 0);
    }

    // The support section is the page's last: scrolled to.
    void diagnosticsThroughItsPage() {
        // Clicks work by window position, so the row has to be brought into view first. Content
        // height minus visible height is the furthest the view scrolls.
        QObject* flickable = item(QStringLiteral("settingsScroll"))->property("contentItem").value<QObject*>();
        QVERIFY(flickable);
        QVERIFY(flickable->setProperty("contentY", flickable->property("contentHeight").toReal() -
                                                       flickable->property("height").toReal()));
        QVERIFY(click(QStringLiteral("diagnosticsRow")));
        QTRY_COMPARE(settled(), QStringLiteral("diagnosticsPage"));
        QTRY_COMPARE(item(QStringLiteral("diagnosticsReport"))->property("text").toString(),
                     QStringLiteral("report 1"));
        QVERIFY(click(QStringLiteral("diagnosticsCopy")));
        QCOMPARE(m_rig->copied, QStringList{QStringLiteral("report 1")});
        QTRY_COMPARE(item(QStringLiteral("diagnosticsCopy"))->property("text").toString(),
                     QStringLiteral("Скопировано"));
        QVERIFY(click(QStringLiteral("diagnosticsRefresh")));
        QTRY_COMPARE(item(QStringLiteral("diagnosticsReport"))->property("text").toString(),
                     QStringLiteral("report 2"));
        QVERIFY(click(QStringLiteral("backButton")));
        QTRY_COMPARE(settled(), QStringLiteral("settingsPage"));
        // The page's state goes once the page is gone.
        QTRY_COMPARE(m_rig->page->findChildren<DiagnosticsPageState*>().size(), 0);
    }

    // Deleting takes effect without the save button and closes the editor by itself. Going back
    // from the settings page then detaches its state.
    void deletingAGroupAndLeaving() {
        QVERIFY(click(QStringLiteral("alwaysGroup1Edit")));
        QTRY_COMPARE(settled(), QStringLiteral("groupEditorPage"));
        QVERIFY(click(QStringLiteral("deleteGroupRow")));
        QTRY_COMPARE(settled(), QStringLiteral("settingsPage"));
        QTRY_COMPARE(m_rig->page->routing().alwaysDomainGroups.size(), std::size_t(1));

        QVERIFY(click(QStringLiteral("backButton")));
        QTRY_COMPARE(settled(), QStringLiteral("home"));
        QTRY_VERIFY(!m_rig->page->isAttached());
    }

    void confirmedKeyChangeLeavesThePage() {
        // Set before the click, so the question is confirmed as soon as it is asked and the page
        // leaves without further input.
        m_rig->answer = true;
        QVERIFY(click(QStringLiteral("keyRow")));
        QCOMPARE(m_rig->keyChanges, 1);
        QTRY_COMPARE(settled(), QStringLiteral("home"));
        QTRY_VERIFY(!m_rig->page->isAttached());
    }
};

// Windows and Qt Quick items need a GUI application, not just an event loop.
QTEST_MAIN(SettingsPagesTest)
#include "tst_settings_pages.moc"
