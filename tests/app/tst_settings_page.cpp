/*
 * Exercises the state behind the settings page without a window. Each test opens a page through
 * SettingsRig with a chosen profile, routing state and server, calls the methods the page's
 * controls would call, and compares the page's properties with what the rig recorded: routing
 * states sent, server and key changes, questions asked, restores and resets. Gates in the rig hold
 * asynchronous work open, so a test can look at the page midway and then let the work succeed or
 * fail. Where a result arrives through the event loop, the test processes events or waits before
 * comparing.
 */
#include "app/domain_group_editor_state.h"
#include "app/settings_page_state.h"
#include "core/failure.h"
#include "support/property_spies.h"
#include "support/settings_rig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {
using Rig = SettingsRig;
using ServerList = SettingsPageState::ServerList;

// Always side: "Видео" (a.example, b.example) and "Работа" (c.example); never side: "Банки" (bank.example).
RoutingState twoSides() {
    // Built afresh on each call, so a test can compare the page with an untouched copy. The flat
    // lists alwaysDomains and neverDomains stay empty here; tests rely on that to see whether a
    // change has rebuilt them. The last sort values, 40 and 10, feed the expectations of
    // newGroupIsBuiltForTheSide.
    RoutingState state;
    state.alwaysDomainGroups = {Rig::group("g1", QStringLiteral("Видео"), {"a.example", "b.example"}, 5),
                                Rig::group("g2", QStringLiteral("Работа"), {"c.example"}, 40)};
    state.neverDomainGroups = {Rig::group("n1", QStringLiteral("Банки"), {"bank.example"}, 10)};
    return state;
}

// Reads the groups from the same variant maps that the view is given, so what is displayed is
// tested and not just the routing state behind it.
QVariantList cards(const SettingsPageState& page, bool always) {
    return (always ? page.alwaysSide() : page.neverSide()).value(QStringLiteral("groups")).toList();
}

// An index past the end gives an empty map, so a missing card shows up as a failed comparison and
// not as a crash.
QVariantMap card(const SettingsPageState& page, bool always, int index) {
    return cards(page, always).value(index).toMap();
}

QStringList labels(const std::vector<RoutingDomainGroup>& groups) {
    QStringList result;
    for (const RoutingDomainGroup& group : groups)
        result << group.label;
    return result;
}

// Keeps the group's own order and includes switched-off items, unlike the flat lists in the
// routing state, which are sorted and leave such items out.
QStringList domains(const RoutingDomainGroup& group) {
    QStringList result;
    for (const RoutingDomainItem& item : group.domains)
        result << item.domain;
    return result;
}

// Records the names of the page's properties as their notify signals are emitted, in order.
class Announcements : public QObject {
public:
    // Counting starts with construction, so whatever the page emitted earlier while opening is not
    // recorded.
    explicit Announcements(SettingsPageState& page) : m_spies(spyOnEveryProperty(page)) {}
    // Each property announced, once per emission, sorted.
    QStringList names() const {
        // A property announced twice is listed twice, as in "mode", "mode", so a needless extra
        // signal fails the comparison as surely as a missing one.
        QStringList result;
        for (const auto& [name, spy] : m_spies)
            for (qsizetype i = 0; i < spy->count(); ++i)
                result << name;
        result.sort();
        return result;
    }

private:
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

// The parts stand in the order in which the rig records a question: title, explanation, confirming
// button, cancelling button.
QStringList keyQuestion() {
    return {QStringLiteral("Сменить ключ?"),
            QStringLiteral("Подключение будет отключено, нужно ввести код заново."),
            QStringLiteral("Сменить"), QStringLiteral("Отмена")};
}
} // namespace

// Every test makes its own Rig, so nothing carries over from one data row or test to the next and
// they can be run singly.
class SettingsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first column separates two cases that look alike on screen: -1 opens the page without a
    // profile, 0 with a profile that has no servers. An empty label or selection stands for an
    // absent one.
    void keyRowAndServerSection_data() {
        QTest::addColumn<int>("servers"); // -1: no profile
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("keySubtitle");
        QTest::addColumn<ServerList>("section");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<int>("offered");
        // A remembered choice of "s1" resolves to nothing here, because without a profile there is
        // no server to match it with.
        QTest::newRow("no profile") << -1 << ""
                                    << "s1" << QStringLiteral("Ключ не введён") << ServerList::None << ""
                                    << 0;
        // The profile's label takes the place of the key text in the subtitle; rows without a
        // label expect "AAAA1111".
        QTest::newRow("one server, labelled key")
            << 1 << QStringLiteral("Семья") << "" << QStringLiteral("Семья") << ServerList::Single << "s1"
            << 1;
        // The chosen "lab" is not among the servers offered, so the page falls back to "s1". With
        // one server on offer the section is a plain row and not a list.
        QTest::newRow("one server, advanced chosen: plain row with the normal one")
            << 1 << ""
            << "lab"
            << "AAAA1111" << ServerList::Single << "s1" << 1;
        QTest::newRow("several, second chosen") << 3 << ""
                                                << "s2"
                                                << "AAAA1111" << ServerList::List << "s2" << 3;
        // A chosen id that is not on offer falls back to the first server. The next two rows
        // expect the same for "lab" and for no choice at all.
        QTest::newRow("several, chosen server gone") << 3 << ""
                                                     << "gone"
                                                     << "AAAA1111" << ServerList::List << "s1" << 3;
        QTest::newRow("several, advanced chosen") << 3 << ""
                                                  << "lab"
                                                  << "AAAA1111" << ServerList::List << "s1" << 3;
        QTest::newRow("several, none chosen") << 2 << ""
                                              << ""
                                              << "AAAA1111" << ServerList::List << "s1" << 2;
        // The key is still described although there is nothing to choose from, so the subtitle
        // depends on the profile and not on its servers.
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
        // A data column holds plain strings, so the empty ones are turned back into absent values
        // here and in the call below.
        if (servers >= 0)
            profile = Rig::profile(servers, label.isEmpty() ? std::nullopt : std::optional(label));
        rig.open(profile, RoutingState{}, selected.isEmpty() ? std::nullopt : std::optional(selected));
        QCOMPARE(rig.page->hasProfile(), servers >= 0);
        QCOMPARE(rig.page->keySubtitle(), keySubtitle);
        QCOMPARE(rig.page->serverSection(), section);
        QCOMPARE(rig.page->resolvedServerId(), resolved);
        QCOMPARE(rig.page->servers().size(), offered);
        // Asking an empty list for its first element is not allowed, so the title is checked only
        // when servers are offered.
        if (offered)
            QCOMPARE(rig.page->servers().first().toMap().value(QStringLiteral("title")).toString(),
                     QStringLiteral("Сервер 1"));
    }

    // A server choice travels by its own route: it is recorded in endpointChanges, while no
    // routing state is sent.
    void choosingAServerMarksItAndTellsTheController() {
        Rig rig;
        rig.open(Rig::profile(3), RoutingState{}, QStringLiteral("s1"));
        QSignalSpy changed(rig.page.get(), &SettingsPageState::resolvedServerIdChanged);
        rig.page->selectServer(QStringLiteral("s3"));
        QCOMPARE(rig.endpointChanges, QStringList{"s3"});
        QCOMPARE(rig.page->resolvedServerId(), QStringLiteral("s3"));
        QCOMPARE(rig.page->resolvedServerTitle(), QStringLiteral("Сервер 3"));
        // Exactly one notification: the change must not be announced again when the controller is
        // told.
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.sent.empty());
    }

    void themeRowsGoToTheThemeController_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("stored");
        QTest::newRow("light") << int(Theme::Preference::Light) << int(Theme::Preference::Light) << "light";
        QTest::newRow("dark") << int(Theme::Preference::Dark) << int(Theme::Preference::Dark) << "dark";
        // System is already the preference when the page opens, yet choosing it is expected to
        // store "system". Picking the current value is thus recorded as an explicit choice.
        QTest::newRow("system") << int(Theme::Preference::System) << int(Theme::Preference::System)
                                << "system";
        // The stored word is "auto", not the enumerator's name, so the stored text cannot be
        // derived from the enumerator.
        QTest::newRow("automatic") << int(Theme::Preference::Automatic) << int(Theme::Preference::Automatic)
                                   << "auto";
        // A number from QML that is no choice changes nothing and stores nothing.
        QTest::newRow("past the last") << 7 << int(Theme::Preference::System) << QString();
        QTest::newRow("negative") << -1 << int(Theme::Preference::System) << QString();
    }
    void themeRowsGoToTheThemeController() {
        QFETCH(int, chosen);
        QFETCH(int, expected);
        QFETCH(QString, stored);
        Rig rig;
        rig.open(std::nullopt, RoutingState{});
        // The starting point matters for the two invalid rows: they expect System afterwards
        // because it was there before.
        QCOMPARE(rig.page->themePreference(), Theme::Preference::System);
        // The cast lets numbers outside the enumeration, such as 7 and -1, reach the setter as
        // they could from QML.
        rig.page->setThemePreference(static_cast<Theme::Preference>(chosen));
        QCOMPARE(int(rig.theme.preference()), expected);
        QCOMPARE(int(rig.page->themePreference()), expected);
        // A missing entry is read as an empty string, which is how the invalid rows express that
        // nothing was stored.
        QCOMPARE(rig.prefs.text(QStringLiteral("kiv_theme_preference")).value_or(QString()), stored);
        QVERIFY(rig.sent.empty());
    }

    // The theme object is changed directly, past the page, so the page has to pass the theme's own
    // change on to its view.
    void themeChangedElsewhereReachesThePage() {
        Rig rig;
        rig.open(std::nullopt, RoutingState{});
        QSignalSpy changed(rig.page.get(), &SettingsPageState::themePreferenceChanged);
        rig.theme.setPreference(Theme::Preference::Dark);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.page->themePreference(), Theme::Preference::Dark);
    }

    void modeSelectorSendsTheNewMode() {
        Rig rig;
        rig.open(std::nullopt, twoSides());
        // twoSides() sets no mode, so Whitelist is the default of a new RoutingState.
        QCOMPARE(rig.page->mode(), ProxyMode::Whitelist);
        QCOMPARE(rig.page->modeExplanation(), QStringLiteral("В VPN только «всегда». Остальное — напрямую."));
        rig.page->setMode(ProxyMode::Blacklist);
        QCOMPARE(rig.page->modeExplanation(), QStringLiteral("В VPN почти всё. «Никогда» идёт напрямую."));
        QCOMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(rig.sent.back().mode, ProxyMode::Blacklist);
        // The complete routing state is sent with a mode change, so the groups must arrive
        // unaltered beside the new mode.
        QCOMPARE(rig.sent.back().alwaysDomainGroups, twoSides().alwaysDomainGroups);
        // The segment already selected, or a number that is no mode, changes nothing.
        rig.page->setMode(ProxyMode::Blacklist);
        rig.page->setMode(static_cast<ProxyMode>(7));
        QCOMPARE(rig.sent.size(), std::size_t(1));
    }

    void withoutProfileThereIsNoRestoreButGroupsWork() {
        Rig rig;
        rig.open(std::nullopt, RoutingState{});
        // With no profile the call has to end without reaching the service and without leaving the
        // page marked as restoring.
        rig.page->restore();
        // Gives queued work the chance to run, so a count of zero means that no restore was
        // started and not that the test looked too early.
        QCoreApplication::processEvents();
        QCOMPARE(rig.restoreCalls, 0);
        QVERIFY(!rig.page->restoring());
        rig.page->setNeverDomainText(QStringLiteral("bank.example"));
        rig.page->addDomain(false);
        // Editing groups does not depend on a profile: the domain is taken into the flat list and
        // the state is sent.
        QCOMPARE(rig.page->routing().neverDomains, QStringList{"bank.example"});
        QCOMPARE(rig.sent.size(), std::size_t(1));
    }

    // Both the id and the preset depend on the side: "custom" marks domains added to the always
    // side, "direct" those added to the never side.
    void addingToASideWithoutGroupsCreatesTheCustomGroup_data() {
        QTest::addColumn<bool>("always");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("preset");
        QTest::newRow("always") << true << "local:always:custom"
                                << "custom";
        QTest::newRow("never") << false << "local:never:custom"
                               << "direct";
    }
    void addingToASideWithoutGroupsCreatesTheCustomGroup() {
        QFETCH(bool, always);
        QFETCH(QString, id);
        QFETCH(QString, preset);
        Rig rig;
        rig.open(Rig::profile(1), RoutingState{});
        // Typed as a whole address on purpose. Scheme, port, path and query are cut off and the
        // case is lowered, which leaves "mail.example.com".
        const QString typed = QStringLiteral("https://Mail.Example.COM:8443/inbox?x=1");
        always ? rig.page->setAlwaysDomainText(typed) : rig.page->setNeverDomainText(typed);
        rig.page->addDomain(always);

        const RoutingState& routing = rig.page->routing();
        const std::vector<RoutingDomainGroup>& side = routing.groups(always);
        QCOMPARE(side.size(), std::size_t(1));
        // The group is compared as a whole, so its fixed id, label and 999 are part of the
        // expectation and not just the added domain.
        const RoutingDomainGroup expected{id,  QStringLiteral("Пользовательские"),  true, false,
                                          999, {{"mail.example.com", preset, true}}};
        QCOMPARE(side.front(), expected);
        QVERIFY(routing.groups(!always).empty());
        QCOMPARE(always ? routing.alwaysDomains : routing.neverDomains, QStringList{"mail.example.com"});
        // The opposite side must stay empty in both forms, as groups and as a flat list.
        QCOMPARE(always ? routing.neverDomains : routing.alwaysDomains, QStringList{});
        QCOMPARE(always ? rig.page->alwaysDomainText() : rig.page->neverDomainText(), QString());
        QCOMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(rig.sent.back(), routing);
        // The item's card must carry the readable label of the preset, not its stored word.
        QCOMPARE(card(*rig.page, always, 0)
                     .value(QStringLiteral("items"))
                     .toList()
                     .first()
                     .toMap()
                     .value(QStringLiteral("presetLabel")),
                 QVariant(presetLabels(preset)));

        // The new group becomes the target only after the current frame.
        QVERIFY(!rig.page->targetGroupId(always));
        // The selection is made through the event loop, so it has to be waited for.
        QTRY_COMPARE(rig.page->targetGroupId(always).value_or(QString()), id);
        // Still one: moving the target to the new group is a matter of the page alone and sends
        // nothing further.
        QCOMPARE(rig.sent.size(), std::size_t(1));
    }

    // The columns "first" and "second" hold the expected domains of g1 and g2 after the attempt,
    // and "sent" the number of routing states passed on.
    void addDomainIntoTheTargetGroup_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("fieldAfter");
        QTest::addColumn<int>("sent");
        QTest::newRow("into the chosen group") << "g2"
                                               << "D.example" << QStringList{"a.example", "b.example"}
                                               << QStringList{"c.example", "d.example"} << "" << 1;
        // An unknown target id does not lose the domain: it goes to the end of the first group,
        // giving a, b, d there and c in the second.
        QTest::newRow("no group with the target id: the first group")
            << "gone"
            << "d.example" << QStringList{"a.example", "b.example", "d.example"} << QStringList{"c.example"}
            << "" << 1;
        // Blanks around the name are trimmed and its case lowered before the search for
        // duplicates, so " A.EXAMPLE " is found as "a.example".
        QTest::newRow("already there: nothing added, field emptied, still sent")
            << "g1"
            << " A.EXAMPLE " << QStringList{"a.example", "b.example"} << QStringList{"c.example"} << "" << 1;
        // A blank inside the name leaves nothing usable. The text stays in the field so that the
        // user can correct it.
        QTest::newRow("nothing after normalising: text stays, nothing sent")
            << "g1"
            << "exa mple.com" << QStringList{"a.example", "b.example"} << QStringList{"c.example"}
            << "exa mple.com" << 0;
    }
    void addDomainIntoTheTargetGroup() {
        QFETCH(QString, target);
        QFETCH(QString, typed);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, fieldAfter);
        QFETCH(int, sent);
        Rig rig;
        rig.open(std::nullopt, twoSides());
        // Before a choice is made, the target is the side's first group.
        QCOMPARE(rig.page->targetGroupId(true).value_or(QString()), QStringLiteral("g1"));
        rig.page->setTargetGroup(true, target);
        rig.page->setAlwaysDomainText(typed);
        rig.page->addDomain(true);
        QCOMPARE(domains(rig.page->routing().alwaysDomainGroups[0]), first);
        QCOMPARE(domains(rig.page->routing().alwaysDomainGroups[1]), second);
        QCOMPARE(rig.page->alwaysDomainText(), fieldAfter);
        QCOMPARE(int(rig.sent.size()), sent);
        QStringList all = first + second;
        all.sort();
        // The flat list is sorted across the groups, not strung together. In the "gone" row the
        // groups hold a, b, d and c, and the list reads a, b, c, d. Without a send it stays as
        // empty as twoSides() made it.
        QCOMPARE(rig.page->routing().alwaysDomains, sent ? all : QStringList{});
    }

    // The target is remembered by id, so deleting g2 leaves an id that fits no group. Both the
    // displayed target and the next added domain must then turn to g1.
    void deletedTargetGroupSendsTheNextDomainToTheFirstGroup() {
        Rig rig;
        rig.open(std::nullopt, twoSides());
        rig.page->setTargetGroup(true, QStringLiteral("g2"));
        QCOMPARE(rig.page->alwaysSide().value(QStringLiteral("targetGroupId")).toString(),
                 QStringLiteral("g2"));
        rig.page->editGroup(true, 1);
        QVERIFY(rig.lastEditor());
        rig.lastEditor()->deleteGroup();
        // The editor's outcome reaches the page through the event loop, so the test waits for the
        // send before it looks at the groups.
        QTRY_COMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(labels(rig.page->routing().alwaysDomainGroups), QStringList{QStringLiteral("Видео")});
        QCOMPARE(rig.page->routing().alwaysDomains, (QStringList{"a.example", "b.example"}));
        // The drop-down shows the group the next domain goes into.
        QCOMPARE(rig.page->alwaysSide().value(QStringLiteral("targetGroupId")).toString(),
                 QStringLiteral("g1"));
        rig.page->setAlwaysDomainText(QStringLiteral("d.example"));
        rig.page->addDomain(true);
        QCOMPARE(domains(rig.page->routing().alwaysDomainGroups[0]),
                 (QStringList{"a.example", "b.example", "d.example"}));
    }

    // A new group is sorted ten past the side's last one: 40 gives 50 and 10 gives 20. A side
    // without groups starts at 10.
    void newGroupIsBuiltForTheSide_data() {
        QTest::addColumn<bool>("always");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("preset");
        QTest::newRow("always side, last sort 40") << true << 50 << "custom";
        QTest::newRow("never side, last sort 10") << false << 20 << "direct";
        QTest::newRow("empty never side") << false << 10 << "direct";
    }
    void newGroupIsBuiltForTheSide() {
        QFETCH(bool, always);
        QFETCH(int, sort);
        QFETCH(QString, preset);
        Rig rig;
        RoutingState state = twoSides();
        // The expected sort of 10 occurs in one row only, and so also serves as the sign to empty
        // the never side beforehand.
        if (sort == 10)
            state.neverDomainGroups.clear();
        const std::size_t before = state.groups(always).size();
        rig.open(std::nullopt, state);
        // The new id ends in the current time in milliseconds. Taking the clock before and after
        // the call gives bounds for it without fixing the time.
        const qint64 earliest = QDateTime::currentMSecsSinceEpoch();
        rig.page->addGroup(always);
        const qint64 latest = QDateTime::currentMSecsSinceEpoch();
        // A guarded pointer, because the editor deletes itself later in the test and the pointer
        // must then read as null.
        QPointer<DomainGroupEditorPageState> editor = rig.lastEditor();
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("Новая группа"));
        // Copied before the edits, so the id first handed out can be compared with that of the
        // saved group.
        const RoutingDomainGroup handed = editor->group();
        const QString prefix = always ? QStringLiteral("local:always:") : QStringLiteral("local:never:");
        QVERIFY2(handed.id.startsWith(prefix), qPrintable(handed.id));
        bool numeric = false;
        // What follows the prefix must be a number in full: toLongLong clears the flag if other
        // characters remain.
        const qint64 stamp = handed.id.mid(prefix.size()).toLongLong(&numeric);
        QVERIFY(numeric);
        QVERIFY(stamp >= earliest && stamp <= latest);
        QCOMPARE(handed.label, QStringLiteral("Новая группа"));
        QVERIFY(handed.enabled);
        QVERIFY(handed.collapsed);
        QCOMPARE(handed.sort, sort);
        QVERIFY(handed.domains.empty());
        QVERIFY(editor->showDeleteCard());

        editor->setDomainText(QStringLiteral("x.example"));
        editor->addDomain();
        editor->save();
        QTRY_COMPARE(rig.sent.size(), std::size_t(1));
        const std::vector<RoutingDomainGroup>& side = rig.page->routing().groups(always);
        QCOMPARE(side.size(), before + 1);
        // Saving appends the group under the id it was given on creation; no new id is made.
        QCOMPARE(side.back().id, handed.id);
        // The editor knows which side it works for: a domain added in it gets that side's preset.
        QCOMPARE(side.back().domains.front().preset, preset);
        QVERIFY((always ? rig.page->routing().alwaysDomains : rig.page->routing().neverDomains)
                    .contains(QStringLiteral("x.example")));
        QCOMPARE(rig.sent.back(), rig.page->routing());

        // The editor lives until its page has left the screen.
        QCoreApplication::processEvents();
        QVERIFY(editor);
        // Closing the page only allows the deletion, which then happens through the event loop.
        // Bindings of the view may need the editor until that moment.
        editor->pageClosed();
        QTRY_VERIFY(!editor);
    }

    // Covers the ways an editor can end, for an existing and for a new group, with the labels and
    // number of sends that the settings page should show afterwards.
    void editorOutcomes_data() {
        QTest::addColumn<bool>("newGroup");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("sent");
        const QString video = QStringLiteral("Видео"), work = QStringLiteral("Работа"),
                      film = QStringLiteral("Кино");
        QTest::newRow("existing saved: replaced in place") << false << "save" << QStringList{film, work} << 1;
        QTest::newRow("existing, back arrow") << false << "back" << QStringList{video, work} << 0;
        QTest::newRow("existing deleted") << false << "delete" << QStringList{work} << 1;
        QTest::newRow("new saved: appended") << true << "save" << QStringList{video, work, film} << 1;
        QTest::newRow("new, back arrow") << true << "back" << QStringList{video, work} << 0;
        // Deleting a group that was never added leaves the list as it was, but the outcome is
        // handled like another deletion and the state is still sent.
        QTest::newRow("new deleted: unchanged but sent") << true << "delete" << QStringList{video, work} << 1;
        // Once the settings page has closed, a late save must change neither its groups nor the
        // controller.
        QTest::newRow("saved after the settings page closed")
            << false << "save after close" << QStringList{video, work} << 0;
    }
    void editorOutcomes() {
        QFETCH(bool, newGroup);
        QFETCH(QString, outcome);
        QFETCH(QStringList, labels);
        QFETCH(int, sent);
        Rig rig;
        rig.open(std::nullopt, twoSides());
        newGroup ? rig.page->addGroup(true) : rig.page->editGroup(true, 0);
        DomainGroupEditorPageState* editor = rig.lastEditor();
        QVERIFY(editor);
        QCOMPARE(editor->title(),
                 newGroup ? QStringLiteral("Новая группа") : QStringLiteral("Редактирование группы"));
        // Blanks around the label show that it is trimmed: the saved group is expected as "Кино".
        editor->setLabelText(QStringLiteral(" Кино "));
        // Takes a.example out of the existing group. A new group has no items, so there the same
        // call must simply do nothing.
        editor->deleteItem(0);
        // Has to come before the save, since the row is about an editor that outlives the settings
        // page.
        if (outcome == QLatin1String("save after close"))
            rig.page->pageClosed();
        if (outcome.startsWith(QLatin1String("save")))
            editor->save();
        else if (outcome == QLatin1String("delete"))
            editor->deleteGroup();
        else
            editor->pageClosed();
        // A fixed wait and not a condition, because several rows expect nothing to happen and so
        // offer no change to wait for.
        QTest::qWait(10);

        // The column fetched above is also called "labels", so the helper function needs the
        // global qualifier.
        QCOMPARE(::labels(rig.page->routing().alwaysDomainGroups), labels);
        QCOMPARE(int(rig.sent.size()), sent);
        if (sent)
            QCOMPARE(rig.sent.back(), rig.page->routing());
        if (!newGroup && outcome == QLatin1String("save")) {
            QCOMPARE(domains(rig.page->routing().alwaysDomainGroups[0]), QStringList{"b.example"});
            // The flat list is rebuilt from the groups: b is left of the first after a was
            // removed, and c comes from the second.
            QCOMPARE(rig.page->routing().alwaysDomains, (QStringList{"b.example", "c.example"}));
        }
        QVERIFY(rig.escaped.isEmpty());
    }

    // Destroying the page must finish a coroutine that is still waiting for an editor, instead of
    // leaving it suspended for good.
    void editorStillOpenWhenThePageGoesEndsItsWait() {
        Rig rig;
        rig.open(std::nullopt, twoSides());
        bool ended = false;
        // The closure has to stay a named local. A coroutine lambda reads its captures from the
        // closure object, which must therefore outlive the suspension; the task itself is moved
        // into the coroutine as a parameter.
        const auto watch = [&ended](QCoro::Task<> task) -> QCoro::Task<> {
            co_await std::move(task);
            ended = true;
        };
        QCoro::Task<> watching = watch(rig.page->openGroupEditor(true));
        QPointer<DomainGroupEditorPageState> editor = rig.lastEditor();
        QVERIFY(editor);
        rig.page.reset(); // the application exits with the editor on screen
        // Checked with no event processing in between: the editor goes together with the page, not
        // by a later deletion as when its own page closes.
        QVERIFY(!editor);
        QVERIFY(ended);
        QVERIFY(rig.escaped.isEmpty());
    }

    // Follows one page through a series of switches, so the number of states sent grows from step
    // to step and each check builds on the one before.
    void groupAndItemSwitches() {
        Rig rig;
        rig.open(std::nullopt, twoSides());
        QCOMPARE(card(*rig.page, true, 1).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("1 доменов"));

        rig.page->setGroupEnabled(true, 0, false);
        // Switching a group off removes its domains a and b from the flat list, while the group
        // itself keeps them.
        QCOMPARE(rig.page->routing().alwaysDomains, QStringList{"c.example"});
        QCOMPARE(rig.page->routing().neverDomains, QStringList{"bank.example"});
        // The subtitle counts the items the group holds, so it still says 2 and adds that the
        // group is off.
        QCOMPARE(card(*rig.page, true, 0).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("2 доменов • выключена"));
        QCOMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(rig.sent.back(), rig.page->routing());

        // A disabled group's item switches do nothing.
        rig.page->setItemEnabled(true, 0, 0, false);
        QVERIFY(rig.page->routing().alwaysDomainGroups[0].domains[0].enabled);
        QCOMPARE(rig.sent.size(), std::size_t(1));

        // The group must be on again before its item switch has an effect. From here on the sends
        // are numbers two and three.
        rig.page->setGroupEnabled(true, 0, true);
        rig.page->setItemEnabled(true, 0, 0, false);
        // Only a.example was switched off, so b of the same group stays in the flat list.
        QCOMPARE(rig.page->routing().alwaysDomains, (QStringList{"b.example", "c.example"}));
        QCOMPARE(card(*rig.page, true, 0)
                     .value(QStringLiteral("items"))
                     .toList()
                     .first()
                     .toMap()
                     .value(QStringLiteral("enabled")),
                 QVariant(false));

        rig.page->deleteItem(false, 0, 0);
        QCOMPARE(rig.page->routing().neverDomains, QStringList{});
        // Deleting the last item leaves the group in place with zero domains; the group is not
        // removed with it.
        QCOMPARE(card(*rig.page, false, 0).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("0 доменов"));
        // Four sends: group off, group on, item off, item deleted. The switch tried while the
        // group was off adds none.
        QCOMPARE(rig.sent.size(), std::size_t(4));
        QCOMPARE(rig.sent.back(), rig.page->routing());

        // Rows that are not there any more are ignored.
        rig.page->setGroupEnabled(true, 7, false);
        rig.page->deleteItem(true, 0, 9);
        QCOMPARE(rig.sent.size(), std::size_t(4));
    }

    // The expected names are in alphabetical order, because Announcements sorts what it recorded.
    // An empty list means that repeating the current value stays silent.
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
        // Adding empties the field and alters the side's cards, hence two names. The other side
        // and the mode are not announced.
        QTest::newRow("added domain") << "add" << QStringList{"alwaysDomainText", "alwaysSide"};
        QTest::newRow("group switched off") << "disable" << QStringList{"neverSide"};
        QTest::newRow("restore under way") << "restore" << QStringList{"restoring"};
        QTest::newRow("reset under way") << "reset" << QStringList{"resetting"};
    }
    void anActionAnnouncesOnlyWhatItChanged() {
        QFETCH(QString, action);
        QFETCH(QStringList, announced);
        Rig rig;
        // Restore and reset are held open, so the beginning is recorded and the end is not;
        // otherwise "restoring" and "resetting" would be announced a second time.
        rig.restoreGates.hold = true;
        rig.resetGates.hold = true;
        // The reset asks for confirmation first, so without a positive answer that row would
        // announce nothing.
        rig.answer = true;
        rig.open(Rig::profile(3), twoSides(), QStringLiteral("s1"));
        // Typed before the recording starts, so that the row counts the emptying of the field by
        // addDomain and not the typing.
        if (action == QLatin1String("add"))
            rig.page->setAlwaysDomainText(QStringLiteral("new.example"));
        // Lets the page settle first, so only the action's own announcements are counted.
        QCoreApplication::processEvents();
        Announcements announcements(*rig.page);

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
        // Announcements that are put off to the event loop must have arrived before the names are
        // compared.
        QCoreApplication::processEvents();

        QCOMPARE(announcements.names(), announced);
        // The held work is released only after the comparison and with the page closed, so its
        // completion cannot disturb the result.
        rig.page->pageClosed();
        rig.restoreGates.release();
        rig.resetGates.release();
    }

    // Folding a group is a matter of display. The page keeps it in its routing state and tells its
    // own view, but causes no send for it alone.
    void collapseAloneIsNotSent() {
        Rig rig;
        rig.open(std::nullopt, twoSides());
        QSignalSpy changed(rig.page.get(), &SettingsPageState::neverSideChanged);
        rig.page->toggleGroupCollapsed(false, 0);
        QCOMPARE(card(*rig.page, false, 0).value(QStringLiteral("collapsed")).toBool(), true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.sent.empty());
        // It travels with the next change that is sent.
        rig.page->setMode(ProxyMode::Blacklist);
        QCOMPARE(rig.sent.size(), std::size_t(1));
        // The mode change sends the whole state, and the fold made earlier is in it.
        QVERIFY(rig.sent.back().neverDomainGroups[0].collapsed);
    }

    // The three rows run the same restore up to the point where the service would answer, and part
    // there.
    void restore_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("restored") << "success";
        QTest::newRow("service unreachable") << "failure";
        QTest::newRow("page closed meanwhile") << "closed";
    }
    void restore() {
        QFETCH(QString, outcome);
        Rig rig;
        // Keeps the service call unanswered, so that the page can be examined while the restore is
        // under way.
        rig.restoreGates.hold = true;
        RoutingState restored;
        restored.alwaysDomainGroups = {Rig::group("srv-a", QStringLiteral("Соцсети"), {"s.example"})};
        restored.neverDomainGroups = {Rig::group("srv-n", QStringLiteral("Госуслуги"), {"g.example"})};
        rig.restoreResult = restored;
        rig.open(Rig::profile(2), twoSides());
        // Moves the target off its default g1. A kept g2 can then be told from a target that was
        // reset to the first group.
        rig.page->setTargetGroup(true, QStringLiteral("g2"));

        rig.page->restore();
        // A second request while the first is running must be ignored, so the service is called
        // once.
        rig.page->restore();
        QCOMPARE(rig.restoreCalls, 1);
        QVERIFY(rig.page->restoring());

        // Closing comes before the gate opens, so the answer arrives at a page that has already
        // gone.
        if (outcome == QLatin1String("closed"))
            rig.page->pageClosed();
        if (outcome == QLatin1String("failure"))
            rig.restoreGates.next()->fail(
                std::make_exception_ptr(ServiceFailure(QStringLiteral("нет связи"))));
        else
            rig.restoreGates.next()->open();
        QCoreApplication::processEvents();

        const bool applied = outcome == QLatin1String("success");
        // Only a successful answer to an open page replaces the groups; a failure or a closed page
        // leaves them as they were.
        QCOMPARE(rig.page->routing(), applied ? restored : twoSides());
        // The restored state has no g2, so the target moves to its first group, "srv-a". In the
        // other rows the choice of g2 survives.
        QCOMPARE(rig.page->targetGroupId(true).value_or(QString()), applied ? QStringLiteral("srv-a") : "g2");
        QCOMPARE(rig.page->targetGroupId(false).value_or(QString()),
                 applied ? QStringLiteral("srv-n") : "n1");
        // A closed page is not touched again, so its mark stays set. With the page open, both
        // success and failure clear it.
        QCOMPARE(rig.page->restoring(), outcome == QLatin1String("closed"));
        // The controller has it already; nothing goes back, and a failure is not reported anywhere.
        QVERIFY(rig.sent.empty());
        QVERIFY(rig.escaped.isEmpty());
    }

    // Removing the key and closing the page are counted apart, because the last row expects the
    // first without the second.
    void keyChange_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<int>("keyChanges");
        QTest::addColumn<int>("closeRequests");
        QTest::newRow("confirmed: key removed, page closes") << true << false << 1 << 1;
        QTest::newRow("cancelled") << false << false << 0 << 0;
        // A confirmed answer is carried out even if the page has left meanwhile, but a page that
        // is gone must not ask to be closed again.
        QTest::newRow("confirmed after the page left") << true << true << 1 << 0;
    }
    void keyChange() {
        QFETCH(bool, answer);
        QFETCH(bool, closeFirst);
        QFETCH(int, keyChanges);
        QFETCH(int, closeRequests);
        Rig rig;
        // Holds the question open, so that the state before the answer can be checked and the page
        // can be closed in between.
        rig.confirmGates.hold = true;
        rig.answer = answer;
        rig.open(Rig::profile(1), RoutingState{});
        rig.page->changeKey();
        QCOMPARE(rig.questions, QList<QStringList>{keyQuestion()});
        // Nothing may be removed while the question is unanswered.
        QCOMPARE(rig.keyChanges, 0);
        if (closeFirst)
            rig.page->pageClosed();
        rig.confirmGates.next()->open();
        // Read directly after the gate opens, with no event processing: the waiting code is
        // expected to continue within open().
        QCOMPARE(rig.keyChanges, keyChanges);
        QCOMPARE(rig.closeRequests, closeRequests);
    }

    // The last column is the number of resets started and also tells whether the page should show
    // one as running.
    void emergencyReset_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("resets");
        QTest::newRow("cancelled") << false << false << 0;
        QTest::newRow("confirmed") << true << false << 1;
        QTest::newRow("confirmed, reset fails") << true << true << 1;
    }
    void emergencyReset() {
        QFETCH(bool, answer);
        QFETCH(bool, fails);
        QFETCH(int, resets);
        Rig rig;
        rig.answer = answer;
        // Only the reset is held. The question is answered at once, so the calls can be compared
        // straight after the request.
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
        // In the cancelled row no reset was started, so no gate is waiting to be opened or failed.
        if (!resets)
            return;
        // While it runs the row does not react.
        rig.page->emergencyReset();
        // The repeated request is dropped before the question, so the user is not asked a second
        // time.
        QCOMPARE(rig.questions.size(), 1);
        if (fails)
            rig.resetGates.next()->fail(
                std::make_exception_ptr(StateFailure(QStringLiteral("сброс не удался"))));
        else
            rig.resetGates.next()->open();
        QCoreApplication::processEvents();
        // Holds for both outcomes: after a failed reset the row must work again, or the user could
        // not retry.
        QVERIFY(!rig.page->resetting());
        QVERIFY(rig.escaped.isEmpty());
        // Unlike a key change, a reset leaves the settings page open.
        QCOMPARE(rig.closeRequests, 0);
    }
};

// Starts the tests with a QCoreApplication and no GUI, which is enough because the page state is
// used without a view.
QTEST_GUILESS_MAIN(SettingsPageTest)
#include "tst_settings_page.moc"
