/*
 * Drives the editor page for one group of routing domains without any window. Each editor is built
 * from a page title, a copy of the group and the preset for newly added domains. Edits go through
 * setters and row actions, and the page ends by save(), deleteGroup() or pageClosed(). Whichever
 * comes first emits finished once and settles result(), which stays empty when the page was merely
 * closed. Signal spies check that calls after that point change nothing and that edits announce
 * just the properties they touched.
 */
#include "ui/domain_group_editor_state.h"
#include "support/property_spies.h"

#include <QSignalSpy>
#include <QTest>

namespace {
RoutingDomainItem item(const QString& domain, const QString& preset = QStringLiteral("custom"),
                       bool enabled = true) {
    return {domain, preset, enabled};
}

// Every group gets the id g1 and the same switches, so tests vary only the name and the domains,
// and can recognise the group in a result by its id.
RoutingDomainGroup group(const QString& label, std::vector<RoutingDomainItem> domains = {}) {
    return {QStringLiteral("g1"), label, true, true, 30, std::move(domains)};
}

// Reads the domains from the variant maps in items(), the form a view gets, and keeps their order.
// Comparing the list therefore checks both content and position.
QStringList domainsOf(const DomainGroupEditorPageState& editor) {
    QStringList domains;
    for (const QVariant& entry : editor.items())
        domains << entry.toMap().value(QStringLiteral("domain")).toString();
    return domains;
}
} // namespace

class GroupEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void presetLabels_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("label");
        QTest::newRow("youtube") << "youtube"
                                 << "YouTube";
        QTest::newRow("instagram") << "instagram"
                                   << "Instagram";
        QTest::newRow("telegram") << "telegram"
                                  << "Telegram";
        QTest::newRow("discord") << "discord"
                                 << "Discord";
        QTest::newRow("ai") << "ai" << QStringLiteral("AI (ChatGPT и др.)");
        QTest::newRow("custom") << "custom" << QStringLiteral("Прочее");
        // A preset without a label of its own comes back unchanged, so "direct" is shown as
        // "direct" and not as an empty text.
        QTest::newRow("unknown shown as it is") << "direct"
                                                << "direct";
        QTest::newRow("case matters") << "YouTube"
                                      << "YouTube";
    }
    void presetLabels() {
        QFETCH(QString, preset);
        QFETCH(QString, label);
        // The leading :: is needed: inside the class the slot of the same name hides the free
        // function under test.
        QCOMPARE(::presetLabels(preset), label);
    }

    void saveTrimsTheNameAndKeepsTheRest_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("empty") << "" << QStringLiteral("Без названия");
        // Tabs count as blank too. Trimming leaves nothing, so the name falls back to the same
        // placeholder as an empty one.
        QTest::newRow("spaces only") << "  \t " << QStringLiteral("Без названия");
        QTest::newRow("spaces around") << QStringLiteral("  Работа ") << QStringLiteral("Работа");
        QTest::newRow("unchanged") << QStringLiteral("Видео") << QStringLiteral("Видео");
    }
    void saveTrimsTheNameAndKeepsTheRest() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        DomainGroupEditorPageState editor(QStringLiteral("Редактирование группы"),
                                          group(QStringLiteral("Видео"), {item("a.example")}), "custom");
        QSignalSpy finished(&editor, &DomainGroupEditorPageState::finished);
        QSignalSpy closeRequested(&editor, &DomainGroupEditorPageState::closeRequested);
        QCOMPARE(editor.labelText(), QStringLiteral("Видео"));
        editor.setLabelText(typed);
        // Switching the item off as well shows that save() hands over row edits together with the
        // name.
        editor.setItemEnabled(0, false);
        editor.save();

        QCOMPARE(finished.count(), 1);
        QCOMPARE(closeRequested.count(), 1);
        const auto result = editor.result();
        QVERIFY(result);
        QVERIFY(!result->deleted);
        // Whole groups are compared, and this one differs from the group handed in only by the
        // name and the item switch. A save that altered another compared field would fail here.
        RoutingDomainGroup expected = group(saved, {item("a.example", "custom", false)});
        QCOMPARE(result->group, expected);

        // Leaving the screen afterwards neither finishes again nor drops the result.
        editor.save();
        // Closing after a save must not count as cancelling: the result already given has to
        // survive it.
        editor.pageClosed();
        QCOMPARE(finished.count(), 1);
        QVERIFY(editor.result());
    }

    void deleteCardFollowsTheGroupAsHandedIn_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("domains");
        QTest::addColumn<bool>("shown");
        QTest::newRow("new group: named, empty") << QStringLiteral("Новая группа") << 0 << true;
        // A name or a domain is enough to show the card. It is hidden only when the group came in
        // with neither.
        QTest::newRow("unnamed with a domain") << "" << 1 << true;
        QTest::newRow("unnamed and empty") << "" << 0 << false;
    }
    void deleteCardFollowsTheGroupAsHandedIn() {
        QFETCH(QString, label);
        QFETCH(int, domains);
        QFETCH(bool, shown);
        std::vector<RoutingDomainItem> items;
        if (domains)
            items.push_back(item("a.example"));
        DomainGroupEditorPageState editor(QStringLiteral("Новая группа"), group(label, items), "custom");
        // Checked before any edit, so the same check at the end shows that the answer was fixed at
        // construction.
        QCOMPARE(editor.showDeleteCard(), shown);
        // Edits on the page do not move it.
        editor.setLabelText(shown ? QString() : QStringLiteral("Имя"));
        // In the hidden row the group now has both a name and a domain, which would show the card
        // if it were worked out from the current contents.
        editor.setDomainText(QStringLiteral("b.example"));
        editor.addDomain();
        QCOMPARE(editor.showDeleteCard(), shown);
    }

    // Deleting gives back the group with its row edits but without the typed name: the added
    // a.example is in the result, while the label is still the one handed in. The name field
    // reaches the group on save(), not while typing.
    void deleteClosesAtOnceWithTheEditedGroup() {
        DomainGroupEditorPageState editor(QStringLiteral("Новая группа"),
                                          group(QStringLiteral("Новая группа")), "custom");
        QSignalSpy finished(&editor, &DomainGroupEditorPageState::finished);
        QSignalSpy closeRequested(&editor, &DomainGroupEditorPageState::closeRequested);
        editor.setDomainText(QStringLiteral("a.example"));
        editor.addDomain();
        editor.setLabelText(QStringLiteral("Не сохранено"));
        editor.deleteGroup();

        QCOMPARE(finished.count(), 1);
        QCOMPARE(closeRequested.count(), 1);
        const auto result = editor.result();
        QVERIFY(result);
        QVERIFY(result->deleted);
        QCOMPARE(result->group.id, QStringLiteral("g1"));
        QCOMPARE(result->group.label, QStringLiteral("Новая группа"));
        QCOMPARE(result->group.domains.size(), std::size_t(1));
    }

    // Closing the page discards the edits and leaves result() empty, yet still emits finished, so
    // a caller waiting for the page is released. closeRequested stays at 0 because the page is
    // already on its way out.
    void backArrowGivesNothing() {
        DomainGroupEditorPageState editor(QStringLiteral("Редактирование группы"),
                                          group(QStringLiteral("Видео"), {item("a.example")}), "custom");
        QSignalSpy finished(&editor, &DomainGroupEditorPageState::finished);
        QSignalSpy closed(&editor, &DomainGroupEditorPageState::closed);
        QSignalSpy closeRequested(&editor, &DomainGroupEditorPageState::closeRequested);
        editor.setLabelText(QStringLiteral("Другое"));
        editor.deleteItem(0);
        editor.setGroupEnabled(false);
        editor.pageClosed();
        // The second call stands for a repeated close notice; the counts below must still be 1.
        editor.pageClosed();

        QCOMPARE(finished.count(), 1);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closeRequested.count(), 0);
        QVERIFY(editor.isFinished());
        QVERIFY(!editor.result());
        // A late tap on "Сохранить" while the page leaves changes nothing.
        editor.save();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!editor.result());
    }

    void addDomain_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("subtitle");
        // An address is cut down to its lower-case host: scheme, path and query go, leaving
        // video.example.com. The new row is appended and the input field emptied.
        QTest::newRow("full address on the always side")
            << "custom"
            << "https://Video.Example.COM/watch?v=1" << QStringList{"a.example", "video.example.com"} << ""
            << QStringLiteral("Прочее");
        QTest::newRow("never side") << "direct"
                                    << "bank.example" << QStringList{"a.example", "bank.example"} << ""
                                    << "direct";
        // Duplicates are found after normalising: " A.example " becomes a.example, which is
        // already there. The field keeps the text exactly as typed, spaces included, so the user
        // can correct it.
        QTest::newRow("already in the group: text stays")
            << "custom"
            << " A.example " << QStringList{"a.example"} << " A.example " << QString();
        // The inner space makes the input unusable as a domain, so nothing is added.
        QTest::newRow("nothing left after normalising: text stays")
            << "custom"
            << "exa mple.com" << QStringList{"a.example"} << "exa mple.com" << QString();
    }
    void addDomain() {
        QFETCH(QString, preset);
        QFETCH(QString, typed);
        QFETCH(QStringList, domains);
        QFETCH(QString, left);
        QFETCH(QString, subtitle);
        // The existing item has the preset youtube, which differs from both presets passed as the
        // last argument. The checks on the added item therefore cannot be met by copying its
        // neighbour.
        DomainGroupEditorPageState editor(QStringLiteral("Редактирование группы"),
                                          group(QStringLiteral("Видео"), {item("a.example", "youtube")}),
                                          preset);
        editor.setDomainText(typed);
        editor.addDomain();
        QCOMPARE(domainsOf(editor), domains);
        QCOMPARE(editor.domainText(), left);
        QCOMPARE(editor.heading(), QStringLiteral("Домены в группе (%1)").arg(domains.size()));
        // Two domains mean that the row really added one. New entries go to the end, hence last()
        // and back(). The view sees the label while the group stores the raw preset.
        if (domains.size() == 2) {
            const QVariantMap added = editor.items().last().toMap();
            QCOMPARE(added.value(QStringLiteral("presetLabel")).toString(), subtitle);
            QCOMPARE(added.value(QStringLiteral("enabled")).toBool(), true);
            QCOMPARE(editor.group().domains.back().preset, preset);
        }
    }

    // The starting list holds a.example at rows 0 and 2 on purpose, with b.example between them,
    // to show how a delete treats duplicates.
    void switchesAndDeletesFollowAtOnce() {
        DomainGroupEditorPageState editor(
            QStringLiteral("Редактирование группы"),
            group(QStringLiteral("Видео"),
                  {item("a.example"), item("b.example", "youtube"), item("a.example")}),
            "custom");
        QSignalSpy itemsChanged(&editor, &DomainGroupEditorPageState::itemsChanged);
        QSignalSpy groupEnabledChanged(&editor, &DomainGroupEditorPageState::groupEnabledChanged);
        QCOMPARE(editor.heading(), QStringLiteral("Домены в группе (3)"));

        // Item switches stay active while the group switch is off.
        editor.setGroupEnabled(false);
        QVERIFY(!editor.groupEnabled());
        editor.setItemEnabled(1, false);
        QCOMPARE(editor.items()[1].toMap().value(QStringLiteral("enabled")).toBool(), false);
        QCOMPARE(editor.items()[1].toMap().value(QStringLiteral("presetLabel")).toString(),
                 QStringLiteral("YouTube"));

        // Deleting one row removes every item with its domain.
        editor.deleteItem(2);
        // Row 2 was deleted, but row 0 went with it because both hold a.example.
        QCOMPARE(domainsOf(editor), QStringList{"b.example"});
        QCOMPARE(editor.heading(), QStringLiteral("Домены в группе (1)"));
        QCOMPARE(groupEnabledChanged.count(), 1);
        // One signal comes from the item switch and one from the delete. Removing two rows at once
        // is still announced once.
        QCOMPARE(itemsChanged.count(), 2);

        // Row numbers past the end or below zero are ignored: no change, no signal and no crash.
        editor.deleteItem(5);
        editor.setItemEnabled(-1, true);
        QCOMPARE(itemsChanged.count(), 2);

        editor.save();
        QCOMPARE(editor.result()->group.enabled, false);
        // The surviving item keeps its youtube preset and the switch position set while the group
        // was off.
        QCOMPARE(editor.result()->group.domains, (std::vector{item("b.example", "youtube", false)}));
    }

    // Each row lists the properties expected to announce a change, and the list is compared
    // exactly, so a needless signal fails just as a missing one does. Repeating the current value
    // must announce nothing.
    void anActionAnnouncesOnlyWhatItChanged_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("name typed") << "name" << QStringList{"labelText"};
        QTest::newRow("same name again") << "same name" << QStringList{};
        QTest::newRow("domain typed") << "type" << QStringList{"domainText"};
        // Adding empties the input field, raises the count in the heading and extends the list, so
        // three properties change.
        QTest::newRow("domain added") << "add" << QStringList{"domainText", "heading", "items"};
        QTest::newRow("domain already there") << "add known" << QStringList{};
        QTest::newRow("group switched off") << "disable" << QStringList{"groupEnabled"};
        QTest::newRow("group switched on again") << "enable" << QStringList{};
        // The heading is absent because switching an item leaves the number of domains as it was.
        QTest::newRow("item switched off") << "item off" << QStringList{"items"};
        QTest::newRow("item deleted") << "delete" << QStringList{"heading", "items"};
    }
    void anActionAnnouncesOnlyWhatItChanged() {
        QFETCH(QString, action);
        QFETCH(QStringList, announced);
        DomainGroupEditorPageState editor(QStringLiteral("Редактирование группы"),
                                          group(QStringLiteral("Видео"), {item("a.example")}), "custom");
        // The text is entered before the spies exist. Otherwise the domainText signal from typing
        // would be mistaken for one sent by addDomain(), and the "add known" row would fail.
        if (action.startsWith(QLatin1String("add")))
            editor.setDomainText(action == QLatin1String("add") ? QStringLiteral("b.example")
                                                                : QStringLiteral("a.example"));
        const auto spies = spyOnEveryProperty(editor);

        if (action == QLatin1String("name"))
            editor.setLabelText(QStringLiteral("Кино"));
        else if (action == QLatin1String("same name"))
            editor.setLabelText(QStringLiteral("Видео"));
        else if (action == QLatin1String("type"))
            editor.setDomainText(QStringLiteral("b.example"));
        else if (action.startsWith(QLatin1String("add")))
            editor.addDomain();
        else if (action == QLatin1String("disable"))
            editor.setGroupEnabled(false);
        else if (action == QLatin1String("enable"))
            editor.setGroupEnabled(true);
        else if (action == QLatin1String("item off"))
            editor.setItemEnabled(0, false);
        else if (action == QLatin1String("delete"))
            editor.deleteItem(0);

        QCOMPARE(announcedNames(spies), announced);
    }
};

QTEST_GUILESS_MAIN(GroupEditorTest)
#include "tst_group_editor.moc"
