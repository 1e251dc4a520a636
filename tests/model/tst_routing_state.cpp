/*
 * Pins down how RoutingState and RoutingRules turn routing choices into a domain list and a preset
 * list. A state has an always side and a never side, each as a preset set and as domain groups;
 * without groups the presets pick domains from the profile, and once a group exists on either side
 * the groups decide alone. Whitelist mode yields always minus never, blacklist mode the never
 * side. Each _data slot fills the rows that the slot of the same name fetches. Further tests cover
 * preset carry-over, reading groups from JSON and copying.
 */
#include "model/kiv_profile.h"
#include "model/routing_state.h"

#include <QtTest>

using Json = nlohmann::ordered_json;

namespace {

// Id and label get the same text, and every item shares one preset and starts enabled; tests that
// need a disabled item or a second preset change the returned group afterwards.
RoutingDomainGroup group(const QString& id, const QStringList& domains, bool enabled = true,
                         const QString& preset = QStringLiteral("custom")) {
    // Aggregate initialisation goes by position: id, label, enabled, collapsed, sort, domains.
    // Reordering the members of the struct would silently change what this sets.
    RoutingDomainGroup g{id, id, enabled, false, 0, {}};
    for (const QString& domain : domains)
        g.domains.push_back({domain, preset, true});
    return g;
}

// Route entries tag a.example with x and b.example with y.
KivProfile profileWithEntries() {
    return KivProfile::fromJson(
        Json{{"endpoints", Json::array({Json{{"id", "e1"}, {"host", "h"}}})},
             {"routing",
              {{"entries", Json::array({Json{{"domain", "a.example"}, {"preset", "x"}},
                                        Json{{"domain", "b.example"}, {"preset", "y"}}})}}}});
}

// No entries: the default domain list d2.example, d1.example and the preset z.
KivProfile profileWithDomainsOnly() {
    // The domains stand out of alphabetical order, so an expected list of d1 before d2 shows that
    // the result is sorted and not passed through.
    return KivProfile::fromJson(
        Json{{"routing",
              {{"domains", Json::array({"d2.example", "d1.example"})}, {"presets", Json::array({"z"})}}}});
}

} // namespace

// Lets a whole RoutingState be a test data column: addColumn and QFETCH find the type through Qt's
// metatype system.
Q_DECLARE_METATYPE(RoutingState)

class RoutingStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultStateIsWhitelistWithNothingChosen() {
        const RoutingState state;
        QCOMPARE(state.mode, ProxyMode::Whitelist);
        QVERIFY(state.alwaysPresets.isEmpty() && state.neverPresets.isEmpty());
        QVERIFY(state.alwaysDomainGroups.empty() && state.neverDomainGroups.empty());
        // An empty profile with an empty state must give an empty list, not an error.
        QVERIFY(state.proxyDomains(KivProfile{}).isEmpty());
    }

    void proxyDomains_data() {
        QTest::addColumn<RoutingState>("state");
        QTest::addColumn<bool>("entriesProfile");
        QTest::addColumn<QStringList>("expected");

        // Preset x alone would give a.example from the profile's entries. The group takes over
        // just by existing, even disabled, and a disabled group adds nothing, so the result is
        // empty.
        RoutingState disabledGroup;
        disabledGroup.alwaysPresets = {QStringLiteral("x")};
        disabledGroup.alwaysDomainGroups = {group(QStringLiteral("g"), {QStringLiteral("c.example")}, false)};
        QTest::newRow("a disabled group still switches to the group rules")
            << disabledGroup << true << QStringList{};

        // The group itself stays on here; switching off its single item is enough to empty the
        // result.
        RoutingState itemsOff;
        itemsOff.alwaysDomainGroups = {group(QStringLiteral("g"), {QStringLiteral("c.example")})};
        itemsOff.alwaysDomainGroups[0].domains[0].enabled = false;
        QTest::newRow("disabled items contribute nothing") << itemsOff << true << QStringList{};

        // Trimming and lower-casing turn "  Example.COM  " into example.com, which equals the item
        // of the second group, so duplicates are dropped across groups and not just within one.
        RoutingState sameDomain;
        sameDomain.alwaysDomainGroups = {group(QStringLiteral("g1"), {QStringLiteral("  Example.COM  ")}),
                                         group(QStringLiteral("g2"), {QStringLiteral("example.com")})};
        QTest::newRow("items equal after normalising count once")
            << sameDomain << true << QStringList{QStringLiteral("example.com")};

        // Always {b.example, a.example} minus never {b.example} leaves a.example. A domain on both
        // sides therefore goes to the never side.
        RoutingState whitelist;
        whitelist.alwaysDomainGroups = {
            group(QStringLiteral("a"), {QStringLiteral("b.example"), QStringLiteral("a.example")})};
        whitelist.neverDomainGroups = {
            group(QStringLiteral("n"), {QStringLiteral("b.example")}, true, QStringLiteral("direct"))};
        QTest::newRow("whitelist is the always side minus the never side")
            << whitelist << true << QStringList{QStringLiteral("a.example")};

        // Same groups in the other mode: the result is b.example. Neither a.example from the
        // always group nor preset x plays a part.
        RoutingState blacklist = whitelist;
        blacklist.mode = ProxyMode::Blacklist;
        blacklist.alwaysPresets = {QStringLiteral("x")};
        QTest::newRow("blacklist is the never side only")
            << blacklist << true << QStringList{QStringLiteral("b.example")};

        // A group on the never side is enough to switch to the group rules; the always side may be
        // empty.
        RoutingState neverOnly;
        neverOnly.mode = ProxyMode::Blacklist;
        neverOnly.neverDomainGroups = {
            group(QStringLiteral("n"), {QStringLiteral("n.example")}, true, QStringLiteral("direct"))};
        QTest::newRow("blacklist with never groups and no always groups")
            << neverOnly << true << QStringList{QStringLiteral("n.example")};

        // Subtraction happens on presets before domains are looked up: {x, y} minus {y} leaves x,
        // and the entry tagged x is a.example.
        RoutingState presets;
        presets.alwaysPresets = {QStringLiteral("x"), QStringLiteral("y")};
        presets.neverPresets = {QStringLiteral("y")};
        QTest::newRow("presets without groups take the profile's entries")
            << presets << true << QStringList{QStringLiteral("a.example")};

        // This profile has no entries linking a domain to a preset, so choosing z selects its
        // whole domain list, returned in sorted order.
        RoutingState neverPresets;
        neverPresets.mode = ProxyMode::Blacklist;
        neverPresets.neverPresets = {QStringLiteral("z")};
        QTest::newRow("blacklist presets without entries send every profile domain direct")
            << neverPresets << false
            << QStringList{QStringLiteral("d1.example"), QStringLiteral("d2.example")};
    }

    void proxyDomains() {
        QFETCH(RoutingState, state);
        QFETCH(bool, entriesProfile);
        QFETCH(QStringList, expected);
        // List comparison depends on order, so each row also fixes the order of the result.
        QCOMPARE(state.proxyDomains(entriesProfile ? profileWithEntries() : profileWithDomainsOnly()),
                 expected);
    }

    // Covers both sources of the effective presets: first the preset sets, then, once groups are
    // added to the same state, the presets named by the group items.
    void effectivePresetsSubtractTheNeverSide() {
        RoutingState state;
        state.alwaysPresets = {QStringLiteral("x"), QStringLiteral("y")};
        state.neverPresets = {QStringLiteral("y")};
        QCOMPARE(state.effectiveAlwaysPresets().values(), QStringList{QStringLiteral("x")});
        QCOMPARE(state.effectiveNeverPresets().values(), QStringList{QStringLiteral("y")});

        // From here on the x and y set above no longer count. The spaces around telegram are
        // trimmed when presets are collected.
        state.alwaysDomainGroups = {
            group(QStringLiteral("a"), {QStringLiteral("a.example")}, true, QStringLiteral(" telegram "))};
        // The always items now name telegram and direct. The never group below names direct too,
        // so the always side is left with telegram.
        state.alwaysDomainGroups[0].domains.push_back(
            {QStringLiteral("d.example"), QStringLiteral("direct"), true});
        state.neverDomainGroups = {
            group(QStringLiteral("n"), {QStringLiteral("n.example")}, true, QStringLiteral("direct"))};
        QCOMPARE(state.effectiveAlwaysPresets().values(), QStringList{QStringLiteral("telegram")});
        QCOMPARE(state.effectiveNeverPresets().values(), QStringList{QStringLiteral("direct")});
        // The presets for the configuration follow the mode: the effective always side in
        // whitelist mode, the effective never side in blacklist mode.
        QCOMPARE(RoutingRules::routingPresetsForConfig(state).values(),
                 QStringList{QStringLiteral("telegram")});
        state.mode = ProxyMode::Blacklist;
        QCOMPARE(RoutingRules::routingPresetsForConfig(state).values(),
                 QStringList{QStringLiteral("direct")});
    }

    void hasWhitelistTraffic_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("expected");
        // No profile entry is tagged discord or telegram, so neither brings a domain. Discord
        // still counts as traffic on its own, telegram does not. Blacklist mode counts even with
        // nothing chosen, and x counts through its entry a.example.
        QTest::newRow("whitelist, nothing but discord") << int(ProxyMode::Whitelist) << "discord" << true;
        QTest::newRow("whitelist, nothing but telegram") << int(ProxyMode::Whitelist) << "telegram" << false;
        QTest::newRow("blacklist, nothing at all") << int(ProxyMode::Blacklist) << "" << true;
        QTest::newRow("whitelist, a domain") << int(ProxyMode::Whitelist) << "x" << true;
    }

    void hasWhitelistTraffic() {
        QFETCH(int, mode);
        QFETCH(QString, preset);
        QFETCH(bool, expected);
        RoutingState state;
        state.mode = ProxyMode(mode);
        // An empty preset cell means no choice at all; inserting it would put an empty name into
        // the set instead.
        if (!preset.isEmpty())
            state.alwaysPresets = {preset};
        QCOMPARE(RoutingRules::hasWhitelistTraffic(state, profileWithEntries()), expected);
    }

    void presetCarryOver_data() {
        QTest::addColumn<QStringList>("oldPresets");
        QTest::addColumn<QStringList>("newPresets");
        QTest::addColumn<QStringList>("always");
        QTest::addColumn<QStringList>("never");
        QTest::addColumn<QStringList>("expectedAlways");
        QTest::addColumn<QStringList>("expectedNever");
        // c is missing from the old list, so it joins the always side. b was offered before and is
        // not on the always side, so it stays off.
        QTest::newRow("a newly offered preset starts switched on")
            << QStringList{"a", "b"} << QStringList{"a", "b", "c"} << QStringList{"a"} << QStringList{"b"}
            << QStringList{"a", "c"} << QStringList{"b"};
        // b was already offered and left off, so it is not switched on again. a is gone from the
        // new list and leaves both the always and the never side.
        QTest::newRow("a cleared preset stays cleared, a dropped one is forgotten")
            << QStringList{"a", "b", "c"} << QStringList{"c", "b"} << QStringList{"a", "c"}
            << QStringList{"a"} << QStringList{"c"} << QStringList{};
        // d is new and is added to the always side once, although the never side already holds it;
        // carrying over does not settle that overlap, the later subtraction does.
        QTest::newRow("repeats in the new list count once")
            << QStringList{} << QStringList{"d", "d"} << QStringList{} << QStringList{"d"} << QStringList{"d"}
            << QStringList{"d"};
    }

    void presetCarryOver() {
        QFETCH(QStringList, oldPresets);
        QFETCH(QStringList, newPresets);
        QFETCH(QStringList, always);
        QFETCH(QStringList, never);
        QFETCH(QStringList, expectedAlways);
        QFETCH(QStringList, expectedNever);
        RoutingState state;
        state.alwaysPresets = OrderedStringSet::fromList(always);
        state.neverPresets = OrderedStringSet::fromList(never);
        RoutingRules::carryOverPresets(state, oldPresets, newPresets);
        QCOMPARE(state.alwaysPresets.values(), expectedAlways);
        QCOMPARE(state.neverPresets.values(), expectedNever);
    }

    void groupReading_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("expected"); // toJson of what was read
        // The expected text also fixes the key order, because ordered_json writes keys in the
        // order they were inserted.
        QTest::newRow("defaults")
            << "{}" << true
            << "{\"id\":\"\",\"label\":\"Без группы\",\"enabled\":true,\"collapsed\":false,"
               "\"sort\":0,\"domains\":[]}";
        // The number 7 becomes the id "7" and 5.7 is cut to 5. "false" is text and not a boolean,
        // so enabled falls back to true, and a null domain list reads as an empty one.
        QTest::newRow("numbers as text, fraction cut")
            << "{\"id\":7,\"sort\":5.7,\"enabled\":\"false\",\"collapsed\":true,\"domains\":null}" << true
            << "{\"id\":\"7\",\"label\":\"Без "
               "группы\",\"enabled\":true,\"collapsed\":true,\"sort\":5,\"domains\":[]}";
        // The bare string is skipped. An object without a domain is kept with an empty one, and
        // spaces survive reading, since trimming belongs to the computation of domains.
        QTest::newRow("items: defaults, untrimmed, non-objects skipped")
            << "{\"enabled\":false,\"domains\":[\" a.example \",{\"domain\":\" b.example \"},"
               "{\"preset\":\"x\",\"enabled\":false}]}"
            << true
            << "{\"id\":\"\",\"label\":\"Без "
               "группы\",\"enabled\":false,\"collapsed\":false,\"sort\":0,\"domains\":"
               "[{\"domain\":\" b.example \",\"preset\":\"custom\",\"enabled\":true},"
               "{\"domain\":\"\",\"preset\":\"x\",\"enabled\":false}]}";
        // Unlike a wrongly typed enabled, a sort that is not a number or a domain list that is an
        // object rejects the whole group by throwing.
        QTest::newRow("sort as text fails") << "{\"sort\":\"5\"}" << false << "";
        QTest::newRow("domains not a list fails") << "{\"domains\":{}}" << false << "";
    }

    void groupReading() {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        QFETCH(QString, expected);
        const Json object = Json::parse(json.toStdString());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(RoutingGroupReadError, RoutingDomainGroup::fromJson(object));
            return;
        }
        QCOMPARE(QString::fromStdString(RoutingDomainGroup::fromJson(object).toJson().dump()), expected);
    }

    // Changes a nested item, a group field and the preset set through the copy; the original must
    // keep all three, so nothing may be shared between them.
    void copyIsDeep() {
        RoutingState state;
        state.alwaysPresets = {QStringLiteral("x")};
        state.alwaysDomainGroups = {group(QStringLiteral("g"), {QStringLiteral("a.example")})};
        RoutingState copy = state.copy();
        copy.alwaysDomainGroups[0].domains[0].enabled = false;
        copy.alwaysDomainGroups[0].label = QStringLiteral("changed");
        copy.alwaysPresets.insert(QStringLiteral("y"));
        QVERIFY(state.alwaysDomainGroups[0].domains[0].enabled);
        QCOMPARE(state.alwaysDomainGroups[0].label, QStringLiteral("g"));
        QCOMPARE(state.alwaysPresets.size(), 1);
    }
};

// Starts the tests with a core application and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(RoutingStateTest)
#include "tst_routing_state.moc"
