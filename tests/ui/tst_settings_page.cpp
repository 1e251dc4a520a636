/*
 * Drives SettingsPageState through its C++ interface, with no window or QML, and checks both what
 * it shows and what it passes on. Each test builds its own rig and sets the rig's answers before
 * the step that uses them; open then yields the page under test. What the page sends outward is
 * read back from the rig's records, such as sent, endpointChanges and questions. A held gate keeps
 * an asynchronous step pending, so a test can look at the state in between, then let the step end
 * and wait for its effect. Methods ending in _data supply the rows that the test of the same name
 * fetches.
 */
#include "ui/settings_page_state.h"
#include "core/failure.h"
#include "support/property_spies.h"
#include "support/settings_rig.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {
using Rig = SettingsRig;
using ServerList = SettingsPageState::ServerList;

// Reads through the side's variant map, so a missing "groups" entry gives an empty list and shows
// up as a failed comparison rather than a crash.
QVariantList cards(const SettingsPageState& page, bool always) {
    return (always ? page.alwaysSide() : page.neverSide()).value(QStringLiteral("groups")).toList();
}

// An index past the end gives an empty map, whose values then read as false or empty.
QVariantMap card(const SettingsPageState& page, bool always, int index) {
    return cards(page, always).value(index).toMap();
}

// The order is title, explanation, confirming button, cancelling button. The whole list is
// compared with what the rig recorded, so a change to one text or to the order fails the test.
QStringList keyQuestion() {
    return {QStringLiteral("Сменить ключ?"),
            QStringLiteral("Подключение будет отключено, нужно ввести код заново."),
            QStringLiteral("Сменить"), QStringLiteral("Отмена")};
}
} // namespace

// There are no members and no init or cleanup slot, so nothing carries over from one test to the
// next and each can run alone.
class SettingsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows pin down how a stored choice resolves. An id among the normal servers is kept; a
    // vanished id, an advanced one or none falls back to the first server. With three servers and
    // "lab" chosen, the page resolves to s1 and still offers 3 rows, so the advanced server is not
    // listed.
    void keyRowAndServerSection_data() {
        QTest::addColumn<int>("servers"); // -1: no profile
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("keySubtitle");
        QTest::addColumn<ServerList>("section");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<int>("offered");
        // A choice is stored here, but with no profile there is nothing to resolve it against, so
        // no id comes back.
        QTest::newRow("no profile") << -1 << ""
                                    << "s1" << QStringLiteral("Ключ не введён") << ServerList::None << ""
                                    << 0;
        // A labelled key is shown by its label; the rows without a label expect the key's own
        // short text instead.
        QTest::newRow("one server, labelled key")
            << 1 << QStringLiteral("Семья") << "" << QStringLiteral("Семья") << ServerList::Single << "s1"
            << 1;
        QTest::newRow("one server, advanced chosen: plain row with the normal one")
            << 1 << ""
            << "lab"
            << "AAAA1111" << ServerList::Single << "s1" << 1;
        QTest::newRow("several, second chosen") << 3 << ""
                                                << "s2"
                                                << "AAAA1111" << ServerList::List << "s2" << 3;
        QTest::newRow("several, chosen server gone") << 3 << ""
                                                     << "gone"
                                                     << "AAAA1111" << ServerList::List << "s1" << 3;
        QTest::newRow("several, advanced chosen") << 3 << ""
                                                  << "lab"
                                                  << "AAAA1111" << ServerList::List << "s1" << 3;
        QTest::newRow("several, none chosen") << 2 << ""
                                              << ""
                                              << "AAAA1111" << ServerList::List << "s1" << 2;
        // Zero servers differs from -1: the profile exists, so the key is still shown, while the
        // server section disappears just as it does without a profile.
        QTest::newRow("profile without servers") << 0 << ""
                                                 << ""
                                                 << "AAAA1111" << ServerList::None << "" << 0;
    }
    void keyRowAndServerSection() {
        QFETCH(int, servers);
        QFETCH(QString, label);
        QFETCH(QString, selected);
        QFETCH(QString, keySubtitle);
        QFETCH(ServerList, section);
        QFETCH(QString, resolved);
        QFETCH(int, offered);
        Rig rig;
        std::optional<KivProfile> profile;
        // An empty label or selection in a row means "not set" and becomes nullopt, while a count
        // of 0 still builds a profile.
        if (servers >= 0)
            profile = Rig::profile(servers, label.isEmpty() ? std::nullopt : std::optional(label));
        rig.open(profile, RoutingState{}, selected.isEmpty() ? std::nullopt : std::optional(selected));
        QCOMPARE(rig.page->hasProfile(), servers >= 0);
        QCOMPARE(rig.page->keySubtitle(), keySubtitle);
        QCOMPARE(rig.page->serverSection(), section);
        QCOMPARE(rig.page->resolvedServerId(), resolved);
        QCOMPARE(rig.page->servers().size(), offered);
        // The guard is needed because first() must not be called on an empty list.
        if (offered)
            QCOMPARE(rig.page->servers().first().toMap().value(QStringLiteral("title")).toString(),
                     QStringLiteral("Сервер 1"));
    }

    // The list's latencies are measured as the page opens and on refresh, one check at a time and none
    // while a connect is attempted; a server without a time reads as not answering.
    void latencyCheck() {
        using namespace std::chrono_literals;
        // Collects one text per listed server in list order, so a single comparison covers both
        // the values and their order.
        const auto shown = [](const SettingsPageState& page) {
            QStringList latencies;
            for (const QVariant& server : page.servers())
                latencies << server.toMap().value(QStringLiteral("latency")).toString();
            return latencies;
        };
        Rig rig;
        // Has to be held before open, because opening the page already starts the first check.
        rig.latencyGates.hold = true;
        // Two results for three servers: the second is an explicit lack of an answer and the third
        // is simply absent. Both must read as not answering.
        rig.latencies = {42ms, std::nullopt};
        KivProfile profile = Rig::profile(3);
        profile.endpoints[1].host = QStringLiteral("s2.example");
        profile.endpoints[1].port = 8443;
        rig.open(profile, RoutingState{}, QStringLiteral("s1"));
        // One check covers the whole list, and the changed host and port of the second server show
        // that the endpoints are taken from the profile.
        QCOMPARE(rig.latencyChecks.size(), 1);
        QCOMPARE(rig.latencyChecks[0].size(), 3);
        QCOMPARE(rig.latencyChecks[0][1].host, QStringLiteral("s2.example"));
        QCOMPARE(rig.latencyChecks[0][1].port, 8443);
        QVERIFY(rig.page->measuringLatency());
        // Until the check ends, the rows carry no latency text at all rather than the text for no
        // answer.
        QCOMPARE(shown(*rig.page), QStringList(3, QString()));
        // Asked for while the first check is pending, so it is dropped and the count stays at 1.
        rig.page->refreshLatencies();
        QCOMPARE(rig.latencyChecks.size(), 1);

        // Created after opening, so it counts only the arrival of the results: one signal for the
        // whole batch, not one per server.
        QSignalSpy servers(rig.page.get(), &SettingsPageState::serversChanged);
        rig.latencyGates.release();
        QTRY_VERIFY(!rig.page->measuringLatency());
        QCOMPARE(shown(*rig.page), (QStringList{"42 мс", "нет ответа", "нет ответа"}));
        QCOMPARE(servers.count(), 1);

        // With a connect under way the refresh starts nothing; once the flag is cleared, the same
        // call starts the second check.
        rig.connecting = true;
        rig.page->refreshLatencies();
        QCOMPARE(rig.latencyChecks.size(), 1);
        rig.connecting = false;
        rig.latencies = {7ms, 8ms, 9ms};
        rig.page->refreshLatencies();
        QCOMPARE(rig.latencyChecks.size(), 2);
        QTRY_COMPARE(shown(*rig.page), (QStringList{"7 мс", "8 мс", "9 мс"}));

        // A check that ends after the page closed changes nothing.
        rig.latencyGates.hold = true;
        // With no results, applying this check would turn each row into "нет ответа". The times
        // staying at 7, 8 and 9 therefore prove that it was ignored.
        rig.latencies = {};
        rig.page->refreshLatencies();
        rig.page->pageClosed();
        rig.latencyGates.release();
        // No change is expected, so there is no condition to poll for; the wait gives a late
        // result time to arrive.
        QTest::qWait(50);
        QCOMPARE(shown(*rig.page), (QStringList{"7 мс", "8 мс", "9 мс"}));

        // One server is no list: nothing to measure.
        Rig single;
        // The rig records a check as soon as the page opens with a list, so an empty record right
        // after open is enough.
        single.open(Rig::profile(1), RoutingState{});
        QVERIFY(single.latencyChecks.isEmpty());
    }

    // The switches show a change at once; the sign-in switch goes back when its entry cannot follow.
    void startUpSwitches() {
        Rig rig;
        rig.open(Rig::profile(3), RoutingState{});
        QVERIFY(rig.page->startAtLoginOffered());
        // Two signals are expected by the end of the first attempt: one when the switch turns on
        // at once, one when it falls back.
        QSignalSpy switched(rig.page.get(), &SettingsPageState::startAtLoginChanged);
        rig.startAtLoginGates.hold = true;
        // Makes the entry fail to follow the request. The gate keeps that outcome back, so the
        // switch can first be seen on.
        rig.startAtLoginHolds = false;
        rig.page->setStartAtLogin(true);
        QVERIFY(rig.page->startAtLogin());
        QCOMPARE(rig.startAtLoginChanges, QList<bool>{true});
        rig.startAtLoginGates.release();
        QTRY_VERIFY(!rig.page->startAtLogin());
        QCOMPARE(switched.count(), 2);

        rig.startAtLoginHolds = true;
        // The failed attempt left the switch off, so this is a real change and reaches the entry a
        // second time; now it holds and the switch stays on.
        rig.page->setStartAtLogin(true);
        QTRY_COMPARE(rig.startAtLoginChanges, (QList<bool>{true, true}));
        QVERIFY(rig.page->startAtLogin());
        // Already on, so nothing more is passed on and the record stays at two entries.
        rig.page->setStartAtLogin(true);
        QCOMPARE(rig.startAtLoginChanges.size(), 2);

        // The second call repeats the value just set, so only one change is recorded.
        rig.page->setConnectAtStart(true);
        rig.page->setConnectAtStart(true);
        QVERIFY(rig.page->connectAtStart());
        QCOMPARE(rig.connectAtStartChanges, QList<bool>{true});
    }

    // The page gathers the report as it opens and again on request (one gathering at a time), copies the
    // report shown, and once closed neither changes nor outlives its closing.
    void diagnosticsPage() {
        Rig rig;
        rig.open(Rig::profile(3), RoutingState{});
        QVERIFY(rig.page->diagnosticsOffered());
        rig.reportGates.hold = true;
        rig.page->openDiagnostics();
        QCOMPARE(rig.diagnosticsPages.size(), 1);
        // This reference is valid only until the rig's entry turns null. The checks after that
        // point use the spy and the rig, not the page.
        DiagnosticsPageState& page = *rig.diagnosticsPages[0];
        QVERIFY(page.gathering());
        // There is no report yet, so copying puts nothing on the rig's clipboard record.
        page.copy();
        QVERIFY(rig.copied.isEmpty());
        // A refresh during a gathering is dropped, not queued: the count stays at 1, and the next
        // report is still "report 2".
        page.refresh();
        QCOMPARE(rig.reportsGathered, 1);
        rig.reportGates.release();
        QTRY_VERIFY(!page.gathering());
        QCOMPARE(page.report(), QStringLiteral("report 1"));

        page.copy();
        QCOMPARE(rig.copied, QStringList{QStringLiteral("report 1")});
        QVERIFY(page.copied());
        // A new gathering also takes back the "copied" mark, since what was copied is no longer
        // the report shown.
        page.refresh();
        QTRY_COMPARE(page.report(), QStringLiteral("report 2"));
        QVERIFY(!page.copied());

        // Closed mid-gathering: the late report is not shown, and the state goes once the page has.
        QSignalSpy reportChanged(&page, &DiagnosticsPageState::reportChanged);
        rig.reportGates.hold = true;
        page.refresh();
        page.pageClosed();
        rig.reportGates.release();
        QTRY_VERIFY(rig.diagnosticsPages[0].isNull());
        QCOMPARE(reportChanged.count(), 0);
        // Three gatherings began: on opening, on the refresh after copying, and the one cut off by
        // closing. Closing stops a report from being shown, not from being gathered.
        QCOMPARE(rig.reportsGathered, 3);

        // Default arguments give the page no way to gather a report, so the row is not offered,
        // and calling openDiagnostics anyway requests no page.
        SettingsPageArgs without;
        SettingsPageState plain(std::move(without), {});
        QVERIFY(!plain.diagnosticsOffered());
        QSignalSpy requested(&plain, &SettingsPageState::diagnosticsRequested);
        plain.openDiagnostics();
        QCOMPARE(requested.count(), 0);
    }

    // The choice goes out through endpointChanges as an id, and the page's own id and title follow
    // at once. It is not part of the routing, so sent stays empty.
    void choosingAServerMarksItAndTellsTheController() {
        Rig rig;
        rig.open(Rig::profile(3), RoutingState{}, QStringLiteral("s1"));
        QSignalSpy changed(rig.page.get(), &SettingsPageState::resolvedServerIdChanged);
        rig.page->selectServer(QStringLiteral("s3"));
        QCOMPARE(rig.endpointChanges, QStringList{"s3"});
        QCOMPARE(rig.page->resolvedServerId(), QStringLiteral("s3"));
        QCOMPARE(rig.page->resolvedServerTitle(), QStringLiteral("Сервер 3"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.sent.empty());
    }

    // The choices are plain integers so that rows can also hold values outside the enum.
    void themeRowsGoToTheThemeController_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("stored");
        QTest::newRow("light") << int(Theme::Preference::Light) << int(Theme::Preference::Light) << "light";
        QTest::newRow("dark") << int(Theme::Preference::Dark) << int(Theme::Preference::Dark) << "dark";
        QTest::newRow("system") << int(Theme::Preference::System) << int(Theme::Preference::System)
                                << "system";
        QTest::newRow("automatic") << int(Theme::Preference::Automatic) << int(Theme::Preference::Automatic)
                                   << "auto";
        // A number from QML that is no choice changes nothing and stores nothing.
        QTest::newRow("past the last") << 7 << int(Theme::Preference::System) << QString();
        QTest::newRow("negative") << -1 << int(Theme::Preference::System) << QString();
    }
    // Checks the controller, the page and the stored text together. The "system" row starts from
    // System and still expects "system" to be stored, so an explicit choice is written even when
    // it equals the preference in force.
    void themeRowsGoToTheThemeController() {
        QFETCH(int, chosen);
        QFETCH(int, expected);
        QFETCH(QString, stored);
        Rig rig;
        rig.open(std::nullopt, RoutingState{});
        QCOMPARE(rig.page->themePreference(), Theme::Preference::System);
        rig.page->setThemePreference(static_cast<Theme::Preference>(chosen));
        QCOMPARE(int(rig.theme.preference()), expected);
        QCOMPARE(int(rig.page->themePreference()), expected);
        QCOMPARE(rig.prefs.text(QStringLiteral("kiv_theme_preference")).value_or(QString()), stored);
        QVERIFY(rig.sent.empty());
    }

    // The change is made on the controller, past the page, so the page must listen to it and
    // announce the new preference once.
    void themeChangedElsewhereReachesThePage() {
        Rig rig;
        rig.open(std::nullopt, RoutingState{});
        QSignalSpy changed(rig.page.get(), &SettingsPageState::themePreferenceChanged);
        rig.theme.setPreference(Theme::Preference::Dark);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.page->themePreference(), Theme::Preference::Dark);
    }

    // A mode change sends the whole routing state, not just the mode, so the groups must come
    // through unchanged.
    void modeSelectorSendsTheNewMode() {
        Rig rig;
        rig.open(std::nullopt, Rig::twoSides());
        QCOMPARE(rig.page->mode(), ProxyMode::Whitelist);
        QCOMPARE(rig.page->modeExplanation(), QStringLiteral("В VPN только «всегда». Остальное — напрямую."));
        rig.page->setMode(ProxyMode::Blacklist);
        QCOMPARE(rig.page->modeExplanation(), QStringLiteral("В VPN почти всё. «Никогда» идёт напрямую."));
        QCOMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(rig.sent.back().mode, ProxyMode::Blacklist);
        // twoSides builds a fresh copy of the starting state, which serves as the expected value.
        QCOMPARE(rig.sent.back().alwaysDomainGroups, Rig::twoSides().alwaysDomainGroups);
        // The segment already selected, or a number that is no mode, changes nothing.
        rig.page->setMode(ProxyMode::Blacklist);
        rig.page->setMode(static_cast<ProxyMode>(7));
        QCOMPARE(rig.sent.size(), std::size_t(1));
    }

    void withoutProfileThereIsNoRestoreButGroupsWork() {
        Rig rig;
        rig.open(std::nullopt, RoutingState{});
        rig.page->restore();
        // Gives a restore that had started by mistake the chance to run before its count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(rig.restoreCalls, 0);
        QVERIFY(!rig.page->restoring());
        rig.page->setNeverDomainText(QStringLiteral("bank.example"));
        rig.page->addDomain(false);
        QCOMPARE(rig.page->routing().neverDomains, QStringList{"bank.example"});
        // Typing the domain sends nothing; only adding it does, hence a single entry.
        QCOMPARE(rig.sent.size(), std::size_t(1));
    }

    // Each row names an action and the exact properties it may announce. The lists are compared
    // element by element, so their order matters as well, and an announcement too many fails like
    // a missing one.
    void anActionAnnouncesOnlyWhatItChanged_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("mode") << "mode" << QStringList{"mode", "modeExplanation"};
        QTest::newRow("same mode again") << "same mode" << QStringList{};
        QTest::newRow("server") << "server" << QStringList{"resolvedServerId", "resolvedServerTitle"};
        QTest::newRow("same server again") << "same server" << QStringList{};
        QTest::newRow("theme") << "theme" << QStringList{"themePreference"};
        QTest::newRow("collapse") << "collapse" << QStringList{"neverSide"};
        QTest::newRow("target group") << "target" << QStringList{"alwaysSide"};
        QTest::newRow("typed domain") << "type" << QStringList{"alwaysDomainText"};
        QTest::newRow("added domain") << "add" << QStringList{"alwaysDomainText", "alwaysSide"};
        QTest::newRow("group switched off") << "disable" << QStringList{"neverSide"};
        QTest::newRow("restore under way") << "restore" << QStringList{"restoring"};
        QTest::newRow("reset under way") << "reset" << QStringList{"resetting"};
    }
    void anActionAnnouncesOnlyWhatItChanged() {
        QFETCH(QString, action);
        QFETCH(QStringList, announced);
        Rig rig;
        // Restore and reset stay pending, so only the announcement of their start is seen, not
        // that of their end.
        rig.restoreGates.hold = true;
        rig.resetGates.hold = true;
        // The reset asks first; without a confirming answer it would never reach its running
        // state.
        rig.answer = true;
        rig.open(Rig::profile(3), Rig::twoSides(), QStringLiteral("s1"));
        // Typed before the spies exist, so that the alwaysDomainText announced by "add" comes from
        // the field being cleared, not from this call.
        if (action == QLatin1String("add"))
            rig.page->setAlwaysDomainText(QStringLiteral("new.example"));
        // Lets the page settle first, so only the action's own announcements are counted.
        QCoreApplication::processEvents();
        const auto spies = spyOnEveryProperty(*rig.page);

        // The "same" actions repeat what the rig was opened with: Whitelist from twoSides and
        // server s1.
        if (action == QLatin1String("mode"))
            rig.page->setMode(ProxyMode::Blacklist);
        else if (action == QLatin1String("same mode"))
            rig.page->setMode(ProxyMode::Whitelist);
        else if (action == QLatin1String("server"))
            rig.page->selectServer(QStringLiteral("s3"));
        else if (action == QLatin1String("same server"))
            rig.page->selectServer(QStringLiteral("s1"));
        else if (action == QLatin1String("theme"))
            rig.page->setThemePreference(Theme::Preference::Dark);
        else if (action == QLatin1String("collapse"))
            rig.page->toggleGroupCollapsed(false, 0);
        else if (action == QLatin1String("target"))
            rig.page->setTargetGroup(true, QStringLiteral("g2"));
        else if (action == QLatin1String("type"))
            rig.page->setAlwaysDomainText(QStringLiteral("new.example"));
        else if (action == QLatin1String("add"))
            rig.page->addDomain(true);
        else if (action == QLatin1String("disable"))
            rig.page->setGroupEnabled(false, 0, false);
        else if (action == QLatin1String("restore"))
            rig.page->restore();
        else if (action == QLatin1String("reset"))
            rig.page->emergencyReset();
        // Lets queued announcements arrive before the spies are read.
        QCoreApplication::processEvents();

        QCOMPARE(announcedNames(spies), announced);
        // Closing comes before the gates open, so the pending restore or reset finishes against a
        // page that has already been closed.
        rig.page->pageClosed();
        rig.restoreGates.release();
        rig.resetGates.release();
    }

    // Folding a group is a change to the page's view of it: the side is announced once, but
    // nothing is sent for it alone.
    void collapseAloneIsNotSent() {
        Rig rig;
        rig.open(std::nullopt, Rig::twoSides());
        QSignalSpy changed(rig.page.get(), &SettingsPageState::neverSideChanged);
        rig.page->toggleGroupCollapsed(false, 0);
        QCOMPARE(card(*rig.page, false, 0).value(QStringLiteral("collapsed")).toBool(), true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.sent.empty());
        // It travels with the next change that is sent.
        rig.page->setMode(ProxyMode::Blacklist);
        QCOMPARE(rig.sent.size(), std::size_t(1));
        QVERIFY(rig.sent.back().neverDomainGroups[0].collapsed);
    }

    void restore_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("restored") << "success";
        QTest::newRow("service unreachable") << "failure";
        QTest::newRow("page closed meanwhile") << "closed";
    }
    // Success replaces the routing; failure and closing both leave it as it was. The restored
    // groups have other ids than those in twoSides, so it is clear which state is in place.
    void restore() {
        QFETCH(QString, outcome);
        Rig rig;
        rig.restoreGates.hold = true;
        RoutingState restored;
        restored.alwaysDomainGroups = {Rig::group("srv-a", QStringLiteral("Соцсети"), {"s.example"})};
        restored.neverDomainGroups = {Rig::group("srv-n", QStringLiteral("Госуслуги"), {"g.example"})};
        rig.restoreResult = restored;
        rig.open(Rig::profile(2), Rig::twoSides());
        // Chosen so the target is not the first group: a failed restore must keep g2, while a
        // successful one must move to srv-a because g2 is gone.
        rig.page->setTargetGroup(true, QStringLiteral("g2"));

        rig.page->restore();
        // The second call comes while the first is pending and must not start another restore.
        rig.page->restore();
        QCOMPARE(rig.restoreCalls, 1);
        QVERIFY(rig.page->restoring());

        // The page is closed before its gate opens, so the result arrives at a page that has been
        // left.
        if (outcome == QLatin1String("closed"))
            rig.page->pageClosed();
        if (outcome == QLatin1String("failure"))
            rig.restoreGates.next()->fail(
                std::make_exception_ptr(ServiceFailure(QStringLiteral("нет связи"))));
        else
            rig.restoreGates.next()->open();
        QCoreApplication::processEvents();

        const bool applied = outcome == QLatin1String("success");
        QCOMPARE(rig.page->routing(), applied ? restored : Rig::twoSides());
        QCOMPARE(rig.page->domainGroups().targetGroupId(true).value_or(QString()),
                 applied ? QStringLiteral("srv-a") : "g2");
        QCOMPARE(rig.page->domainGroups().targetGroupId(false).value_or(QString()),
                 applied ? QStringLiteral("srv-n") : "n1");
        // A closed page is not touched by the late result, so its flag stays on; after success or
        // failure it is cleared.
        QCOMPARE(rig.page->restoring(), outcome == QLatin1String("closed"));
        // The controller has it already; nothing goes back, and a failure is not reported anywhere.
        QVERIFY(rig.sent.empty());
        QVERIFY(rig.escaped.isEmpty());
    }

    // In the last row the key is still changed after the page has left, because the user confirmed
    // it. Only the request to close is dropped, as there is no page left to close.
    void keyChange_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<int>("keyChanges");
        QTest::addColumn<int>("closeRequests");
        QTest::newRow("confirmed: key removed, page closes") << true << false << 1 << 1;
        QTest::newRow("cancelled") << false << false << 0 << 0;
        QTest::newRow("confirmed after the page left") << true << true << 1 << 0;
    }
    void keyChange() {
        QFETCH(bool, answer);
        QFETCH(bool, closeFirst);
        QFETCH(int, keyChanges);
        QFETCH(int, closeRequests);
        Rig rig;
        rig.confirmGates.hold = true;
        rig.answer = answer;
        rig.open(Rig::profile(1), RoutingState{});
        rig.page->changeKey();
        QCOMPARE(rig.questions, QList<QStringList>{keyQuestion()});
        // Asking alone changes nothing; the key goes only once the answer is in.
        QCOMPARE(rig.keyChanges, 0);
        if (closeFirst)
            rig.page->pageClosed();
        // No event loop pass follows, so the page has to act on the answer within this call.
        rig.confirmGates.next()->open();
        QCOMPARE(rig.keyChanges, keyChanges);
        QCOMPARE(rig.closeRequests, closeRequests);
    }

    void emergencyReset_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("resets");
        QTest::newRow("cancelled") << false << false << 0;
        QTest::newRow("confirmed") << true << false << 1;
        QTest::newRow("confirmed, reset fails") << true << true << 1;
    }
    // The confirming answer comes at once, while the reset itself is held, so the running state
    // can be observed.
    void emergencyReset() {
        QFETCH(bool, answer);
        QFETCH(bool, fails);
        QFETCH(int, resets);
        Rig rig;
        rig.answer = answer;
        rig.resetGates.hold = true;
        rig.open(Rig::profile(1), RoutingState{});
        rig.page->emergencyReset();
        const QStringList question{QStringLiteral("Сбросить VPN?"),
                                   QStringLiteral("Принудительно остановит туннель Kiv. Если не поможет — "
                                                  "останови приложение в настройках Android."),
                                   QStringLiteral("Сбросить"), QStringLiteral("Отмена")};
        QCOMPARE(rig.questions, QList<QStringList>{question});
        QCOMPARE(rig.resetCalls, resets);
        QCOMPARE(rig.page->resetting(), bool(resets));
        // A cancelled question leaves no reset waiting at the gate, so there is nothing further to
        // finish.
        if (!resets)
            return;
        // While it runs the row does not react.
        rig.page->emergencyReset();
        // Still one question: the second call was stopped before asking, not merely before
        // resetting.
        QCOMPARE(rig.questions.size(), 1);
        if (fails)
            rig.resetGates.next()->fail(
                std::make_exception_ptr(StateFailure(QStringLiteral("сброс не удался"))));
        else
            rig.resetGates.next()->open();
        QCoreApplication::processEvents();
        // The row becomes usable again whether the reset worked or threw. The exception goes no
        // further, and unlike a key change a reset leaves the page open.
        QVERIFY(!rig.page->resetting());
        QVERIFY(rig.escaped.isEmpty());
        QCOMPARE(rig.closeRequests, 0);
    }
};

// No test here needs a window, but the waits need an event loop, which a QCoreApplication
// provides.
QTEST_GUILESS_MAIN(SettingsPageTest)
#include "tst_settings_page.moc"
