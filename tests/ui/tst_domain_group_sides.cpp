/*
 * Drives DomainGroupSides, the logic behind the two lists of domain groups, over a routing state
 * in memory. Calls on the sides change that state in place, and the callbacks given by Rig record
 * each copy sent, each redraw and each editor to be pushed. The tests then play the editor's page:
 * they save, delete or close it, and the outcome reaches the routing through the event loop, so it
 * is awaited or polled. Groups are the source, and the flat lists alwaysDomains and neverDomains
 * must follow them.
 */
#include "ui/domain_group_editor_state.h"
#include "ui/domain_group_sides.h"
#include "core/spawn.h"
#include "support/settings_rig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTest>

#include <memory>
#include <vector>

namespace {
// The sides over a routing state of the rig's own; records the routings they send, the editors they ask to
// have pushed and how often they ask for a redraw.
class Rig {
public:
    // The reporter goes in before the sides exist, so nothing they start can fail unrecorded. The
    // callbacks capture this object's address, so a Rig must stay where it was built.
    explicit Rig(RoutingState initial) : routing(std::move(initial)) {
        m_previousReporter = setEscapedFailureReporter([this](const QString& what, const QString& failure) {
            escaped << what + QStringLiteral(": ") + failure;
        });
        // The sides work directly on the `routing` member, which is why tests read results from
        // it. What is sent is stored as a copy, so later changes do not alter earlier records.
        sides = std::make_unique<DomainGroupSides>(DomainGroupSides::Parts{
            routing, [this] { ++redraws; }, [this] { sent.push_back(routing.copy()); },
            [this] { return attached; }, [this](DomainGroupEditorPageState* editor) { editors << editor; }});
    }
    ~Rig() {
        // The sides go first: destroying them can resume editors that are still waiting, and those
        // still need the reporter and the recording members.
        sides.reset();
        setEscapedFailureReporter(m_previousReporter);
    }

    DomainGroupEditorPageState* lastEditor() const { return editors.isEmpty() ? nullptr : editors.last(); }

    RoutingState routing;
    // Answers the sides' question whether their page is still there; a test sets it to false to
    // play a settings page that has closed.
    bool attached = true;
    int redraws = 0;
    std::vector<RoutingState> sent;
    QList<DomainGroupEditorPageState*> editors;
    // Failures that escaped spawned work.
    QStringList escaped;
    std::unique_ptr<DomainGroupSides> sides;

private:
    EscapedFailureReporter m_previousReporter;
};

// Reads what the view would get. A missing key or an index past the end gives an empty map, so a
// wrong card shows up as a failed comparison and not as a crash.
QVariantMap card(const DomainGroupSides& sides, bool always, int index) {
    return sides.side(always).value(QStringLiteral("groups")).toList().value(index).toMap();
}

// A value of the first item a side's card shows.
QVariant firstItem(const DomainGroupSides& sides, bool always, int index, const QString& key) {
    // Falls back in the same way: a card without items gives an invalid QVariant.
    return card(sides, always, index).value(QStringLiteral("items")).toList().value(0).toMap().value(key);
}

// Reduces groups to their labels in order, so that one comparison covers both which groups exist
// and where they stand.
QStringList labels(const std::vector<RoutingDomainGroup>& groups) {
    QStringList result;
    for (const RoutingDomainGroup& group : groups)
        result << group.label;
    return result;
}

QStringList domains(const RoutingDomainGroup& group) {
    QStringList result;
    for (const RoutingDomainItem& item : group.domains)
        result << item.domain;
    return result;
}
} // namespace

// Each row builds its own Rig, so no routing, editor or counter carries over from one case to the
// next.
class DomainGroupSidesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addingToASideWithoutGroupsCreatesTheCustomGroup_data() {
        QTest::addColumn<bool>("always");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("preset");
        QTest::newRow("always") << true << "local:always:custom"
                                << "custom";
        QTest::newRow("never") << false << "local:never:custom"
                               << "direct";
    }
    // With no group to add to, the sides must make one, and only on the side asked for; the flag
    // is inverted in places to check that the other side stayed empty.
    void addingToASideWithoutGroupsCreatesTheCustomGroup() {
        QFETCH(bool, always);
        QFETCH(QString, id);
        QFETCH(QString, preset);
        Rig rig(RoutingState{});
        // Of this URL only the host survives, in lower case: scheme, port, path and query must all
        // go, which leaves "mail.example.com".
        const QString typed = QStringLiteral("https://Mail.Example.COM:8443/inbox?x=1");
        rig.sides->setDomainText(always, typed);
        rig.sides->addDomain(always);

        const RoutingState& routing = rig.routing;
        const std::vector<RoutingDomainGroup>& side = routing.groups(always);
        QCOMPARE(side.size(), std::size_t(1));
        const RoutingDomainGroup expected{id,  QStringLiteral("Пользовательские"),  true, false,
                                          999, {{"mail.example.com", preset, true}}};
        QCOMPARE(side.front(), expected);
        QVERIFY(routing.groups(!always).empty());
        QCOMPARE(always ? routing.alwaysDomains : routing.neverDomains, QStringList{"mail.example.com"});
        QCOMPARE(always ? routing.neverDomains : routing.alwaysDomains, QStringList{});
        QCOMPARE(rig.sides->domainText(always), QString());
        QCOMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(rig.sent.back(), routing);
        QCOMPARE(firstItem(*rig.sides, always, 0, QStringLiteral("presetLabel")),
                 QVariant(presetLabels(preset)));

        // The new group becomes the target only after the current frame.
        QVERIFY(!rig.sides->targetGroupId(always));
        // Taken before the event loop runs, so the late selection must account for exactly one
        // more redraw and, as checked below, for no second send.
        const int redrawsBefore = rig.redraws;
        QTRY_COMPARE(rig.sides->targetGroupId(always).value_or(QString()), id);
        // The drop-down follows.
        QCOMPARE(rig.redraws, redrawsBefore + 1);
        QCOMPARE(rig.sent.size(), std::size_t(1));
    }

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
        QTest::newRow("no group with the target id: the first group")
            << "gone"
            << "d.example" << QStringList{"a.example", "b.example", "d.example"} << QStringList{"c.example"}
            << "" << 1;
        QTest::newRow("already there: nothing added, field emptied, still sent")
            << "g1"
            << " A.EXAMPLE " << QStringList{"a.example", "b.example"} << QStringList{"c.example"} << "" << 1;
        QTest::newRow("nothing after normalising: text stays, nothing sent")
            << "g1"
            << "exa mple.com" << QStringList{"a.example", "b.example"} << QStringList{"c.example"}
            << "exa mple.com" << 0;
    }
    // Each row starts from the same two groups, g1 with a and b and g2 with c, and adds one typed
    // text to the target named in the row.
    void addDomainIntoTheTargetGroup() {
        QFETCH(QString, target);
        QFETCH(QString, typed);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, fieldAfter);
        QFETCH(int, sent);
        Rig rig(SettingsRig::twoSides());
        // Without a choice, the first group is the target.
        QCOMPARE(rig.sides->targetGroupId(true).value_or(QString()), QStringLiteral("g1"));
        rig.sides->setTargetGroup(true, target);
        rig.sides->setDomainText(true, typed);
        rig.sides->addDomain(true);
        QCOMPARE(domains(rig.routing.alwaysDomainGroups[0]), first);
        QCOMPARE(domains(rig.routing.alwaysDomainGroups[1]), second);
        QCOMPARE(rig.sides->domainText(true), fieldAfter);
        QCOMPARE(int(rig.sent.size()), sent);
        // The flat list is sorted over both groups, so adding d to g2 gives a, b, c, d. It starts
        // out empty and is filled in when a change goes through, which is why a refused text
        // leaves it empty.
        QStringList all = first + second;
        all.sort();
        QCOMPARE(rig.routing.alwaysDomains, sent ? all : QStringList{});
    }

    // The chosen id outlives its group. The sides must then fall back to the first group both in
    // what they show and in where they add, or the domain would land somewhere the user did not
    // see.
    void deletedTargetGroupSendsTheNextDomainToTheFirstGroup() {
        Rig rig(SettingsRig::twoSides());
        rig.sides->setTargetGroup(true, QStringLiteral("g2"));
        QCOMPARE(rig.sides->side(true).value(QStringLiteral("targetGroupId")).toString(),
                 QStringLiteral("g2"));
        rig.sides->editGroup(true, 1);
        QVERIFY(rig.lastEditor());
        rig.lastEditor()->deleteGroup();
        // Deleting only ends the editor; the change to the routing follows from the event loop,
        // hence the polling.
        QTRY_COMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(labels(rig.routing.alwaysDomainGroups), QStringList{QStringLiteral("Видео")});
        QCOMPARE(rig.routing.alwaysDomains, (QStringList{"a.example", "b.example"}));
        // The drop-down shows the group the next domain goes into.
        QCOMPARE(rig.sides->side(true).value(QStringLiteral("targetGroupId")).toString(),
                 QStringLiteral("g1"));
        rig.sides->setDomainText(true, QStringLiteral("d.example"));
        rig.sides->addDomain(true);
        QCOMPARE(domains(rig.routing.alwaysDomainGroups[0]),
                 (QStringList{"a.example", "b.example", "d.example"}));
    }

    void newGroupIsBuiltForTheSide_data() {
        QTest::addColumn<bool>("always");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("preset");
        QTest::newRow("always side, last sort 40") << true << 50 << "custom";
        QTest::newRow("never side, last sort 10") << false << 20 << "direct";
        QTest::newRow("empty never side") << false << 10 << "direct";
    }
    // Covers what the editor is handed, what saving adds to the side and how long the editor
    // object lives.
    void newGroupIsBuiltForTheSide() {
        QFETCH(bool, always);
        QFETCH(int, sort);
        QFETCH(QString, preset);
        RoutingState state = SettingsRig::twoSides();
        // An expected sort of 10 marks the row for an empty side. A new group takes the last sort
        // plus 10, so 40 gives 50 and 10 gives 20, while a side without groups gives 10.
        if (sort == 10)
            state.neverDomainGroups.clear();
        const std::size_t before = state.groups(always).size();
        Rig rig(state);
        // The id ends in the time of creation in milliseconds, so the clock is read on both sides
        // of the call and the stamp must lie between the two readings.
        const qint64 earliest = QDateTime::currentMSecsSinceEpoch();
        rig.sides->addGroup(always);
        const qint64 latest = QDateTime::currentMSecsSinceEpoch();
        // A QPointer turns null when the object is destroyed, which lets the end of the test watch
        // the editor's life.
        QPointer<DomainGroupEditorPageState> editor = rig.lastEditor();
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("Новая группа"));
        const RoutingDomainGroup handed = editor->group();
        const QString prefix = always ? QStringLiteral("local:always:") : QStringLiteral("local:never:");
        QVERIFY2(handed.id.startsWith(prefix), qPrintable(handed.id));
        bool numeric = false;
        // Cuts off the prefix and parses the rest; `numeric` separates a real stamp from text that
        // would read as 0.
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
        const std::vector<RoutingDomainGroup>& side = rig.routing.groups(always);
        QCOMPARE(side.size(), before + 1);
        QCOMPARE(side.back().id, handed.id);
        // The item added inside the editor must get the preset of its side, "custom" or "direct",
        // though the test never names one to the editor.
        QCOMPARE(side.back().domains.front().preset, preset);
        QVERIFY((always ? rig.routing.alwaysDomains : rig.routing.neverDomains)
                    .contains(QStringLiteral("x.example")));
        QCOMPARE(rig.sent.back(), rig.routing);

        // The editor lives until its page has left the screen.
        QCoreApplication::processEvents();
        QVERIFY(editor);
        // Saving has finished the edit, but the page may still be drawing from the editor. Only
        // this call releases it, and the deletion comes later, so it is polled.
        editor->pageClosed();
        QTRY_VERIFY(!editor);
    }

    // Every way out of the editor, for an existing group and for a new one. Leaving by the back
    // arrow must change and send nothing; deleting a new group changes nothing but is still sent
    // once.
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
        QTest::newRow("new deleted: unchanged but sent") << true << "delete" << QStringList{video, work} << 1;
        QTest::newRow("saved after the settings page closed")
            << false << "save after close" << QStringList{video, work} << 0;
    }
    void editorOutcomes() {
        QFETCH(bool, newGroup);
        QFETCH(QString, outcome);
        QFETCH(QStringList, labels);
        QFETCH(int, sent);
        Rig rig(SettingsRig::twoSides());
        newGroup ? rig.sides->addGroup(true) : rig.sides->editGroup(true, 0);
        DomainGroupEditorPageState* editor = rig.lastEditor();
        QVERIFY(editor);
        QCOMPARE(editor->title(),
                 newGroup ? QStringLiteral("Новая группа") : QStringLiteral("Редактирование группы"));
        // The same edits are made whatever the outcome, so the back arrow and the late save have
        // something to discard. The spaces must be trimmed on saving; for a new group there is no
        // item 0, and the call must do nothing.
        editor->setLabelText(QStringLiteral(" Кино "));
        editor->deleteItem(0);
        // Set before the save, so the result arrives when the settings page is gone and must be
        // dropped.
        if (outcome == QLatin1String("save after close"))
            rig.attached = false;
        if (outcome.startsWith(QLatin1String("save")))
            editor->save();
        else if (outcome == QLatin1String("delete"))
            editor->deleteGroup();
        else
            editor->pageClosed();
        // A fixed wait, because the rows that expect no send have no event to poll for; the others
        // get their time from it as well.
        QTest::qWait(10);

        // The leading colons reach the helper function, which the fetched column of the same name
        // hides here.
        QCOMPARE(::labels(rig.routing.alwaysDomainGroups), labels);
        QCOMPARE(int(rig.sent.size()), sent);
        if (sent)
            QCOMPARE(rig.sent.back(), rig.routing);
        if (!newGroup && outcome == QLatin1String("save")) {
            QCOMPARE(domains(rig.routing.alwaysDomainGroups[0]), QStringList{"b.example"});
            QCOMPARE(rig.routing.alwaysDomains, (QStringList{"b.example", "c.example"}));
        }
        QVERIFY(rig.escaped.isEmpty());
    }

    // An editor's coroutine waits for its page. If the sides go away first, that wait has to end
    // too, or the coroutine would never finish.
    void editorStillOpenWhenThePageGoesEndsItsWait() {
        Rig rig(SettingsRig::twoSides());
        bool ended = false;
        // The lambda stays in a named variable because its coroutine reads the capture through it
        // after resuming; a temporary would be gone by then. `ended` is set only if the awaited
        // task returns normally.
        const auto watch = [&ended](QCoro::Task<> task) -> QCoro::Task<> {
            co_await std::move(task);
            ended = true;
        };
        QCoro::Task<> watching = watch(rig.sides->openGroupEditor(true));
        QPointer<DomainGroupEditorPageState> editor = rig.lastEditor();
        QVERIFY(editor);
        rig.sides.reset(); // the application exits with the editor on screen
        QVERIFY(!editor);
        // No event loop runs between the reset and these checks, so the wait must end within the
        // destruction itself.
        QVERIFY(ended);
        QVERIFY(rig.escaped.isEmpty());
    }

    // One routing goes through a chain of switches, so the send counts add up: disabling the group
    // makes 1, enabling it 2, the item switch 3 and the deletion 4.
    void groupAndItemSwitches() {
        Rig rig(SettingsRig::twoSides());
        QCOMPARE(card(*rig.sides, true, 1).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("1 доменов"));

        rig.sides->setGroupEnabled(true, 0, false);
        // Disabling the first group takes a and b out of the flat list but leaves them in the
        // group, as the subtitle's count of 2 shows.
        QCOMPARE(rig.routing.alwaysDomains, QStringList{"c.example"});
        QCOMPARE(rig.routing.neverDomains, QStringList{"bank.example"});
        QCOMPARE(card(*rig.sides, true, 0).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("2 доменов • выключена"));
        QCOMPARE(rig.sent.size(), std::size_t(1));
        QCOMPARE(rig.sent.back(), rig.routing);

        // A disabled group's item switches do nothing.
        rig.sides->setItemEnabled(true, 0, 0, false);
        QVERIFY(rig.routing.alwaysDomainGroups[0].domains[0].enabled);
        QCOMPARE(rig.sent.size(), std::size_t(1));

        rig.sides->setGroupEnabled(true, 0, true);
        rig.sides->setItemEnabled(true, 0, 0, false);
        QCOMPARE(rig.routing.alwaysDomains, (QStringList{"b.example", "c.example"}));
        QCOMPARE(firstItem(*rig.sides, true, 0, QStringLiteral("enabled")), QVariant(false));

        // Removes the only domain of the never side: the flat list becomes empty while the group
        // itself stays, with a count of 0.
        rig.sides->deleteItem(false, 0, 0);
        QCOMPARE(rig.routing.neverDomains, QStringList{});
        QCOMPARE(card(*rig.sides, false, 0).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("0 доменов"));
        QCOMPARE(rig.sent.size(), std::size_t(4));
        QCOMPARE(rig.sent.back(), rig.routing);

        // Rows that are not there any more are ignored.
        rig.sides->setGroupEnabled(true, 7, false);
        rig.sides->deleteItem(true, 0, 9);
        QCOMPARE(rig.sent.size(), std::size_t(4));
    }
};

// The sides and editors are tested without any QML, so an application object with an event loop is
// enough and no display is needed.
QTEST_GUILESS_MAIN(DomainGroupSidesTest)
#include "tst_domain_group_sides.moc"
