/*
 * Checks how RoutingPrefs carries the routing state between a PreferenceStore and a RoutingState:
 * loading with and without a profile, moving older keys over once, falling back to the server's
 * groups, restoring and saving. The tests share one path in a temporary folder, and init() deletes
 * the file before each of them, so they start without stored preferences. Several load twice from
 * one store, because the first load may write (the migration mark, presets or groups) and the
 * second shows what that write changes.
 */
#include "platform/preference_store.h"
#include "engine/routing_prefs.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using Json = nlohmann::ordered_json;

namespace {

Json serverGroup(const char* id, const char* label, int sort, const char* domain) {
    return Json{
        {"id", id}, {"label", label}, {"sort", sort}, {"domains", Json::array({Json{{"domain", domain}}})}};
}

// Presets [y, x]; client defaults with always groups sorted 20, 10, 10 (stable) and one never group.
KivProfile profileWithDefaults() {
    // The presets under routing and under clientDefaults differ, which shows their source: the
    // first load stores y and x, a restore takes cd. The capital in A.example shows where spelling
    // is kept and where it is lowered.
    return KivProfile::fromJson(
        Json{{"endpoints", Json::array({Json{{"id", "e1"}, {"host", "h"}}})},
             {"routing", {{"presets", Json::array({"y", "x"})}}},
             {"clientDefaults",
              {{"presets", Json::array({"cd"})},
               {"alwaysDomainGroups", Json::array({serverGroup("late", "Поздняя", 20, "c.example"),
                                                   serverGroup("first", "Первая", 10, "A.example"),
                                                   serverGroup("second", "Вторая", 10, "b.example")})},
               {"neverDomainGroups", Json::array({serverGroup("ru", "Россия", 0, "n.example")})}}}});
}

KivProfile profileWithoutDefaults() {
    return KivProfile::fromJson(Json{{"routing", {{"presets", Json::array({"p2", "p1"})}}}});
}

QStringList ids(const std::vector<RoutingDomainGroup>& groups) {
    QStringList list;
    for (const auto& group : groups)
        list << group.id;
    return list;
}

} // namespace

class RoutingPrefsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("preferences.json")); }
    // Reads the file itself and not the store, so it shows what was really written. The keys come
    // sorted by name; a missing file gives an empty list.
    QStringList storedKeys() const {
        QFile file(path());
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object().keys();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so rows cannot see
    // each other's preferences.
    void init() { QFile::remove(path()); }

    void firstStartWithoutAKey() {
        PreferenceStore store(path());
        const RoutingState state = RoutingPrefs::load(store, std::nullopt);
        QCOMPARE(state, RoutingState{});
        // Only the migration mark is written. The default values are not stored, so a later load
        // can still tell them from values that were chosen.
        QCOMPARE(storedKeys(), QStringList{QStringLiteral("routing_v2_migrated")});
        QCOMPARE(store.boolean(QStringLiteral("routing_v2_migrated")), true);
    }

    void firstLoadWithAProfileTakesTheServerDefaults() {
        PreferenceStore store(path());
        const RoutingState state = RoutingPrefs::load(store, profileWithDefaults());

        // Stored sorted, although the profile lists y before x.
        QCOMPARE(store.textList(QStringLiteral("routing_always_presets")), (QStringList{"x", "y"}));
        // Ordered by the sort number, 10, 10, 20; first and second share 10 and keep the profile's
        // order.
        QCOMPARE(ids(state.alwaysDomainGroups), (QStringList{"first", "second", "late"}));
        QCOMPARE(ids(state.neverDomainGroups), QStringList{"ru"});
        QVERIFY(
            state.alwaysDomainGroups[0].collapsed); // collapsed by default unless the server says otherwise
        // The first load keeps the spelling A.example; a restore from the same profile gives
        // a.example.
        QCOMPARE(state.alwaysDomains, (QStringList{"A.example", "b.example", "c.example"}));

        // Stored compactly with Cyrillic as itself, and read back as the same groups.
        const QString stored = *store.text(QStringLiteral("routing_always_domain_groups_v1"));
        QVERIFY(stored.startsWith(QStringLiteral("[{\"id\":\"first\",\"label\":\"Первая\",")));
        QCOMPARE(RoutingPrefs::loadGroupsFromPrefs(store, QStringLiteral("routing_always_domain_groups_v1")),
                 state.alwaysDomainGroups);
    }

    void olderInstallationIsMigratedOnce() {
        {
            PreferenceStore store(path());
            store.setTextList(QStringLiteral("routing_enabled_presets"), {"b", "a"});
            store.setTextList(QStringLiteral("routing_extra_domains"), {"Example.com", "with space"});
            store.setBool(QStringLiteral("ui_advanced"), true);
        }
        PreferenceStore store(path());
        const RoutingState state = RoutingPrefs::load(store, profileWithDefaults());

        // The old order b, a is kept, and the profile's y and x are not used because the migrated
        // key already has a value.
        QCOMPARE(store.textList(QStringLiteral("routing_always_presets")), (QStringList{"b", "a"}));
        QCOMPARE(state.alwaysPresets.values(), (QStringList{"b", "a"}));
        QCOMPARE(ids(state.alwaysDomainGroups), QStringList{"legacy:always:custom"});
        const RoutingDomainGroup& custom = state.alwaysDomainGroups[0];
        QCOMPARE(custom.label, QStringLiteral("Пользовательские"));
        QVERIFY(custom.collapsed && custom.enabled);
        QCOMPARE(custom.sort, 999);
        // Example.com is lowered, and "with space", which is no domain, is dropped.
        QCOMPARE(custom.domains, (std::vector<RoutingDomainItem>{{"example.com", "custom", true}}));
        QVERIFY(state.neverDomainGroups.empty()); // the store had a group, so no server groups
        QVERIFY(!store.contains(QStringLiteral("ui_advanced")));
        // The source keys stay in the store; the mark, not their absence, stops a second
        // migration.
        QVERIFY(store.contains(QStringLiteral("routing_enabled_presets")));
        QVERIFY(store.contains(QStringLiteral("routing_extra_domains")));

        // Never again: a later change of the old keys is not copied.
        store.setTextList(QStringLiteral("routing_enabled_presets"), {"z"});
        QCOMPARE(RoutingPrefs::load(store, std::nullopt).alwaysPresets.values(), (QStringList{"b", "a"}));
    }

    // A list that is present but empty counts as a choice. Migration copies it as an empty list,
    // and the later load with the presets p2 and p1 leaves it alone.
    void anEmptyOldPresetListBlocksTheProfilesPresets() {
        PreferenceStore store(path());
        store.setTextList(QStringLiteral("routing_enabled_presets"), {});
        QVERIFY(RoutingPrefs::load(store, std::nullopt).alwaysPresets.isEmpty());
        QCOMPARE(store.textList(QStringLiteral("routing_always_presets")), QStringList{});
        QVERIFY(RoutingPrefs::load(store, profileWithoutDefaults()).alwaysPresets.isEmpty());
    }

    void unreadableStoredGroups_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("serverGroupsTakeOver");
        QTest::newRow("not JSON") << "[{oops" << true;
        // One bad entry discards the whole list: in the row with a text sort the readable group ok
        // is not kept either.
        QTest::newRow("not a list") << "{}" << true;
        QTest::newRow("one group with a text sort")
            << "[{\"id\":\"ok\"},{\"id\":\"bad\",\"sort\":\"x\"}]" << true;
    }

    void unreadableStoredGroups() {
        QFETCH(QString, stored);
        PreferenceStore store(path());
        // With the mark already set, load() has no migration to do that could touch the group key.
        store.setBool(QStringLiteral("routing_v2_migrated"), true);
        store.setText(QStringLiteral("routing_always_domain_groups_v1"), stored);

        // Without a profile there is nothing to put in its place, so the unreadable text survives;
        // the load with a profile below overwrites it with the server's groups.
        QVERIFY(RoutingPrefs::load(store, std::nullopt).alwaysDomainGroups.empty());
        QCOMPARE(store.text(QStringLiteral("routing_always_domain_groups_v1")), stored); // left untouched

        const RoutingState state = RoutingPrefs::load(store, profileWithDefaults());
        QCOMPARE(ids(state.alwaysDomainGroups), (QStringList{"first", "second", "late"}));
        QVERIFY(
            store.text(QStringLiteral("routing_always_domain_groups_v1"))->startsWith("[{\"id\":\"first\""));
    }

    void modeIsBlacklistOnlyWhenSpelledExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("blacklist") << "blacklist" << int(ProxyMode::Blacklist);
        QTest::newRow("capital B") << "Blacklist" << int(ProxyMode::Whitelist);
        QTest::newRow("other") << "everything" << int(ProxyMode::Whitelist);
    }

    void modeIsBlacklistOnlyWhenSpelledExactly() {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        PreferenceStore store(path());
        store.setText(QStringLiteral("routing_proxy_mode"), stored);
        QCOMPARE(int(RoutingPrefs::load(store, std::nullopt).mode), mode);
    }

    void aValueOfAnotherTypeReadsAsAbsent() {
        PreferenceStore store(path());
        store.setText(QStringLiteral("routing_never_presets"), QStringLiteral("x"));
        store.setTextList(QStringLiteral("routing_always_presets"), {QStringLiteral("kept")});
        const RoutingState state = RoutingPrefs::load(store, std::nullopt);
        QVERIFY(state.neverPresets.isEmpty());
        QCOMPARE(state.alwaysPresets.values(), QStringList{QStringLiteral("kept")});
    }

    // A crash between two writes of one save would leave half a routing state on disk.
    void aSaveAndAMigrationAreOneWriteEach() {
        QList<QByteArray> writes;
        // The callback receives the whole document at each write and only collects it, so the size
        // of the list is the number of writes.
        PreferenceStore store(path(),
                              [&](const QString&, const QByteArray& document) { writes << document; });
        store.setTextList(QStringLiteral("routing_extra_domains"), {QStringLiteral("a.example")});
        writes.clear();

        RoutingPrefs::load(store, profileWithDefaults());
        // Mark and migrated group have to sit in the same document. If the mark reached the disk
        // alone, the next start would skip the migration and the old domains would never become a
        // group.
        QCOMPARE(writes.size(), 1);
        QVERIFY(writes[0].contains("\"routing_v2_migrated\": true"));
        QVERIFY(writes[0].contains("legacy:always:custom"));

        RoutingState state = RoutingPrefs::load(store, std::nullopt);
        state.mode = ProxyMode::Blacklist;
        state.neverPresets = {QStringLiteral("n")};
        writes.clear();
        RoutingPrefs::save(store, state);
        QCOMPARE(writes.size(), 1);
        QVERIFY(writes[0].contains("\"routing_proxy_mode\": \"blacklist\""));
        // The document is indented by four spaces per level: its keys sit at four, an item of a
        // list at eight.
        QVERIFY(writes[0].contains("\"routing_never_presets\": [\n        \"n\""));
    }

    void restoreWithoutClientDefaultsChangesOnlyThePresets() {
        PreferenceStore store(path());
        RoutingState state;
        state.mode = ProxyMode::Blacklist;
        state.neverPresets = {"n"};
        state.alwaysPresets = {"old"};
        state.alwaysDomainGroups = {
            RoutingDomainGroup{"mine", "Мои", true, false, 5, {{"a.example", "custom", true}}}};

        const RoutingState restored =
            RoutingPrefs::restoreAlwaysPresetsFromServer(store, profileWithoutDefaults(), state);

        // Copied from the argument with one field replaced, so everything else that is compared
        // must come back unchanged. The store below gets the presets sorted, p1 before p2.
        RoutingState expected = state.copy();
        expected.alwaysPresets = {"p2", "p1"};
        QCOMPARE(restored, expected);
        QCOMPARE(state.alwaysPresets.values(), QStringList{"old"}); // the argument is not changed
        QCOMPARE(store.textList(QStringLiteral("routing_always_presets")), (QStringList{"p1", "p2"}));
    }

    void restoreWithClientDefaultsReplacesBothSides() {
        PreferenceStore store(path());
        RoutingState state;
        // This group is to vanish: with client defaults the server's groups replace the user's
        // instead of being added to them.
        state.alwaysDomainGroups = {RoutingDomainGroup{"mine", "Мои", true, false, 5, {}}};
        const RoutingState restored =
            RoutingPrefs::restoreAlwaysPresetsFromServer(store, profileWithDefaults(), state);
        QCOMPARE(restored.alwaysPresets.values(), QStringList{"cd"});
        QCOMPARE(ids(restored.alwaysDomainGroups), (QStringList{"first", "second", "late"}));
        QCOMPARE(restored.alwaysDomains, (QStringList{"a.example", "b.example", "c.example"}));
        QCOMPARE(restored.neverDomains, QStringList{"n.example"});
    }

    void saveThenLoadGivesAnEqualState() {
        PreferenceStore store(path());
        RoutingState state;
        state.mode = ProxyMode::Blacklist;
        state.alwaysPresets = {"y", "x"};
        state.neverPresets = {"n"};
        state.alwaysDomainGroups = {RoutingDomainGroup{
            "a", "Всегда", false, true, 3, {{"B.example/path", "custom", false}, {"a.example", "x", true}}}};
        state.neverDomainGroups = {
            RoutingDomainGroup{"n", "Никогда", true, false, 0, {{"n.example", "direct", true}}}};
        RoutingPrefs::save(store, state);
        QCOMPARE(store.textList(QStringLiteral("routing_always_domains")), QStringList{}); // the group is off
        QCOMPARE(store.textList(QStringLiteral("routing_never_domains")), QStringList{"n.example"});

        // The profile brings groups of its own, yet the stored ones win.
        const RoutingState loaded = RoutingPrefs::load(store, profileWithDefaults());
        RoutingState expected = state.copy();
        // B.example/path is lowered and cut to its host, giving b.example, though both the item
        // and its group are off. Saving stored no always domains and loading lists two, so after a
        // load this field is not the list of active domains.
        expected.alwaysDomains = {"a.example", "b.example"}; // rebuilt from every item
        expected.neverDomains = {"n.example"};
        QCOMPARE(loaded, expected);
    }

    void selectedEndpointIsRemembered() {
        PreferenceStore store(path());
        // An id that was never saved reads as std::nullopt, not as an empty text.
        QCOMPARE(RoutingPrefs::loadSelectedEndpointId(store), std::nullopt);
        RoutingPrefs::saveSelectedEndpointId(store, QStringLiteral("de-1"));
        QCOMPARE(RoutingPrefs::loadSelectedEndpointId(store), QStringLiteral("de-1"));
    }
};

QTEST_GUILESS_MAIN(RoutingPrefsTest)
#include "tst_routing_prefs.moc"
