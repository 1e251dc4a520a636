/*
 * Fixes how a profile document in JSON becomes a KivProfile: which keys are strict about their
 * type, which values are converted, defaulted or skipped, and which keys hide others. Most tests
 * parse a small document through the read helper, turn the resulting structures into short lines
 * of text and compare those with a table. The last groups of tests query a finished profile for an
 * endpoint or for the active domains, and read a complete sample from disk.
 */
#include "model/kiv_profile.h"

#include <QFile>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// Text that is not JSON at all fails in the parser with that library's own exception, before the
// profile code is reached.
KivProfile read(const QByteArray& text) {
    return KivProfile::fromJson(Json::parse(text.toStdString()));
}

// "id/label/enabled/sort/collapsed: domain(preset,on|off) ..." for compact expectations.
QStringList describe(const std::vector<DomainGroup>& groups) {
    QStringList lines;
    for (const DomainGroup& group : groups) {
        QStringList items;
        for (const GroupedDomainItem& item : group.domains)
            items.append(
                QStringLiteral("%1(%2,%3)").arg(item.domain, item.preset, item.enabled ? "on" : "off"));
        // The arg call with several texts fills the places in one pass, so a percent sign in a
        // label is not taken for another place.
        lines.append(QStringLiteral("%1/%2/%3/%4/%5: %6")
                         .arg(group.id, group.label, group.enabled ? "on" : "off",
                              QString::number(group.sort), group.collapsedByDefault ? "collapsed" : "open",
                              items.join(' ')));
    }
    return lines;
}

QStringList endpointIds(const std::vector<KivEndpoint>& endpoints) {
    QStringList ids;
    for (const KivEndpoint& endpoint : endpoints)
        ids.append(endpoint.id);
    return ids;
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each document has one value of the wrong type at a place that is really read. The second
    // column is the key the error must name.
    void rejectsStrictKeyOfWrongType_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("key");

        QTest::newRow("key") << QByteArray(R"({"key": "HR4V9TZQ"})") << "key";
        QTest::newRow("key.code") << QByteArray(R"({"key": {"code": 5}})") << "key.code";
        QTest::newRow("key.label") << QByteArray(R"({"key": {"label": true}})") << "key.label";
        QTest::newRow("key.status") << QByteArray(R"({"key": {"status": []}})") << "key.status";
        QTest::newRow("role") << QByteArray(R"({"role": 1})") << "role";
        QTest::newRow("routing") << QByteArray(R"({"routing": []})") << "routing";
        QTest::newRow("routing.entries")
            << QByteArray(R"({"routing": {"entries": {}}})") << "routing.entries";
        QTest::newRow("routing.domains")
            << QByteArray(R"({"routing": {"domains": "a.example"}})") << "routing.domains";
        // An entry with a blank domain is dropped, so no usable entry remains and the plain lists
        // are consulted after all. That is why the bad presets value is noticed here, unlike in
        // toleratesKeysNotConsulted_data.
        QTest::newRow("routing.presets, entries all blank")
            << QByteArray(R"({"routing": {"entries": [{"domain": " "}], "presets": 3}})")
            << "routing.presets";
        QTest::newRow("endpoints") << QByteArray(R"({"endpoints": {"host": "h"}})") << "endpoints";
        QTest::newRow("endpoint") << QByteArray(R"({"endpoint": ["h"]})") << "endpoint";
        // Numbers are not read out of text, although many text fields do accept numbers.
        QTest::newRow("port as text")
            << QByteArray(R"({"endpoints": [{"host": "h", "port": "443"}]})") << "port";
        QTest::newRow("port of the single endpoint")
            << QByteArray(R"({"endpoint": {"port": true}})") << "port";
        // The sort value of a group is strict, while the unused sort of an endpoint below may hold
        // anything.
        QTest::newRow("group sort") << QByteArray(R"({"clientDefaults": {"neverDomainGroups":
                                        [{"id": "g", "sort": "10", "domains": [{"domain": "a.example"}]}]}})")
                                    << "sort";
        // No key can be named when the document itself has the wrong type, so "object" only marks
        // the row.
        QTest::newRow("not an object") << QByteArray(R"([1, 2])") << "object";
    }
    void rejectsStrictKeyOfWrongType() {
        QFETCH(QByteArray, document);
        QFETCH(QString, key);
        try {
            read(document);
            QFAIL("document accepted");
        } catch (const ProfileTypeError& error) {
            // The quotes are part of the search, so an error about "key.code" does not satisfy the
            // row that expects "key". The row marked "object" skips the search and rests on the
            // type of the exception alone.
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("\"%1\"").arg(key)) ||
                         key == QLatin1String("object"),
                     error.what());
        }
    }

    // The counterpart of the test above: values of the wrong type must do no harm where another
    // key takes precedence or where null stands for a missing value.
    void toleratesKeysNotConsulted_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("domains");

        // One usable entry is enough: domains and presets then follow from the entries, and the
        // plain lists are not even checked for their type.
        QTest::newRow("entries hide domains and presets")
            << QByteArray(
                   R"({"routing": {"entries": [{"domain": "a.example"}], "domains": 1, "presets": "x"}})")
            << QStringList{"a.example"};
        QTest::newRow("endpoints hide endpoint")
            << QByteArray(R"({"endpoints": [{"host": "h"}], "endpoint": 5, "routing": {"domains": []}})")
            << QStringList{};
        QTest::newRow("nulls are missing values")
            << QByteArray(R"({"key": null, "routing": {"entries": null, "domains": null}, "role": null,
                              "endpoints": [{"port": null, "sort": "x"}]})")
            << QStringList{};
        // Client defaults are optional extras, so a wrong type there is ignored and the rest of
        // the profile is still read.
        QTest::newRow("client defaults of another type")
            << QByteArray(R"({"clientDefaults": "none", "routing": {"domains": ["a.example"]}})")
            << QStringList{"a.example"};
    }
    void toleratesKeysNotConsulted() {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, domains);
        QCOMPARE(read(document).domains, domains);
    }

    void readsEndpoints_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("fields"); // id, title, host, port, advanced of each endpoint

        // An empty list counts like a missing one, so the single endpoint is used. It gets the id
        // "default" and the title "Default", and a missing port becomes 443.
        QTest::newRow("single endpoint shape")
            << QByteArray(R"({"endpoints": [], "endpoint": {"host": "h.example"}})")
            << QStringList{"default|Default|h.example|443|false"};
        // An empty single object means no endpoint, whereas an empty object inside the list below
        // still yields one with default values.
        QTest::newRow("empty single endpoint") << QByteArray(R"({"endpoint": {}})") << QStringList{};
        QTest::newRow("single endpoint keeps its own id")
            << QByteArray(R"({"endpoint": {"id": 9, "title": null}})") << QStringList{"9|Default||443|false"};
        // The title falls back to the id, and to "server" when there is no id either.
        QTest::newRow("numeric id is the title") << QByteArray(R"({"endpoints": [{"id": 7}, {}]})")
                                                 << QStringList{"7|7||443|false", "|server||443|false"};
        // Fractions are cut towards zero: 8443.9 gives 8443 and -1.5 gives -1, and a negative port
        // is passed on as it is. The text "true" does not set the flag, while a number or false in
        // a text field is turned into text.
        QTest::newRow("fraction cut, flag only for true")
            << QByteArray(R"({"endpoints": [{"port": 8443.9, "advanced": "true", "host": 5},
                                            {"port": -1.5, "advanced": true, "title": false}]})")
            << QStringList{"|server|5|8443|false", "|false||-1|true"};
        QTest::newRow("non-objects skipped")
            << QByteArray(R"({"endpoints": [1, "x", null, {"id": "a", "port": 2053}]})")
            << QStringList{"a|a||2053|false"};
        // Converting a floating-point number beyond the range of int is undefined in C++, so it
        // has to be limited first. 2147483647 is the largest 32-bit int.
        QTest::newRow("huge port held in range")
            << QByteArray(R"({"endpoints": [{"port": 1e30}, {"port": 99999999999}]})")
            << QStringList{"|server||2147483647|false", "|server||2147483647|false"};
    }
    void readsEndpoints() {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, fields);
        QStringList actual;
        for (const KivEndpoint& e : read(document).endpoints)
            actual.append(
                QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(e.id, e.title, e.host, QString::number(e.port), e.advanced ? "true" : "false"));
        QCOMPARE(actual, fields);
    }

    // These texts are passed on without trimming, so the spaces around "u" stay. A number becomes
    // its text and null an empty string.
    void endpointKeepsServerTextsAsGiven() {
        const KivEndpoint e = KivEndpoint::fromJson(Json::parse(
            R"({"uuid": " u ", "publicKey": "pk", "shortId": 12, "sni": "s.example", "flow": null})"));
        QCOMPARE(e.uuid, QStringLiteral(" u "));
        QCOMPARE(e.publicKey, QStringLiteral("pk"));
        QCOMPARE(e.shortId, QStringLiteral("12"));
        QCOMPARE(e.sni, QStringLiteral("s.example"));
        QCOMPARE(e.flow, QString());
    }

    void readsRouting_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QStringList>("presets");

        // Only the domain is trimmed: " y " keeps its spaces as a preset name. The lists of
        // domains and presets are built from the surviving entries, so the blank one and the
        // number 3 leave no trace in them.
        QTest::newRow("entry trimmed, default preset, blank dropped")
            << QByteArray(R"({"routing": {"entries": [{"domain": "  a.example  "}, {"domain": " "}, 3,
                                                      {"domain": "b.example", "preset": " y "}]}})")
            << QStringList{"a.example|custom", "b.example| y "} << QStringList{"a.example", "b.example"}
            << QStringList{"custom", " y "};
        // Presets are collected once, in the order of their first appearance, but domains repeat
        // as often as the entries do.
        QTest::newRow("distinct presets, duplicate domains kept")
            << QByteArray(
                   R"({"routing": {"entries": [{"domain": "a", "preset": "x"}, {"domain": "b", "preset": "y"},
                                                      {"domain": "a", "preset": "x"}]}})")
            << QStringList{"a|x", "b|y", "a|x"} << QStringList{"a", "b", "a"} << QStringList{"x", "y"};
        // Plain lists are converted item by item with no trimming, and here null becomes the text
        // "null" instead of being skipped. Without entries the entry list itself stays empty.
        QTest::newRow("plain lists as text")
            << QByteArray(R"({"routing": {"domains": [" a ", 5, null, true], "presets": ["p", 1.5]}})")
            << QStringList{} << QStringList{" a ", "5", "null", "true"} << QStringList{"p", "1.5"};
        QTest::newRow("nothing") << QByteArray("{}") << QStringList{} << QStringList{} << QStringList{};
    }
    void readsRouting() {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, domains);
        QFETCH(QStringList, presets);
        const KivProfile profile = read(document);
        QStringList actualEntries;
        for (const RouteEntry& entry : profile.entries)
            actualEntries.append(entry.domain + '|' + entry.preset);
        QCOMPARE(actualEntries, entries);
        QCOMPARE(profile.domains, domains);
        QCOMPARE(profile.presets, presets);
    }

    void readsKey() {
        const KivProfile labelled = read(R"({"ok": "yes", "key": {"code": "HR4V9TZQ", "label": "Семья"}})");
        QCOMPARE(labelled.code, QStringLiteral("HR4V9TZQ"));
        // The label is optional, so the expectation is wrapped to give both sides the same type. A
        // null label below is absent, while a missing code is an empty string.
        QCOMPARE(labelled.label, std::optional<QString>(QStringLiteral("Семья")));
        const KivProfile bare = read(R"({"key": {"label": null}})");
        QCOMPARE(bare.code, QString());
        QVERIFY(!bare.label.has_value());
        QVERIFY(!bare.clientDefaults.has_value());
    }

    void readsClientDefaults_data() {
        QTest::addColumn<QByteArray>("defaults");
        QTest::addColumn<QStringList>("always");
        QTest::addColumn<QStringList>("never");

        // Inside a group a domain has to be an object with a non-blank name; bare text is accepted
        // only in the flat lists further down. Domains of the wrong type leave the group empty,
        // and an empty group is dropped without an error.
        QTest::newRow("group without usable domains dropped")
            << QByteArray(
                   R"({"alwaysDomainGroups": [{"id": "g", "domains": [{"domain": " "}, "x.example", 1]},
                                                    {"id": "h", "domains": "a.example"}]})")
            << QStringList{} << QStringList{};
        // The id is made of "never_" and the label, which is empty here, and the default label is
        // added for display only. Domains in never groups default to the preset direct, those in
        // always groups to custom. The text "no" does not switch a domain off; false does.
        QTest::newRow("group without id and label, defaults")
            << QByteArray(
                   R"({"neverDomainGroups": [{"domains": [{"domain": " a.example "}, {"domain": "b.example",
                               "preset": "p", "enabled": false}, {"domain": "c.example", "enabled": "no"}]}]})")
            << QStringList{}
            << QStringList{
                   QStringLiteral("never_/Без группы/on/0/collapsed: a.example(direct,on) b.example(p,off) "
                                  "c.example(direct,on)")};
        // The trimmed label gives the id always_Video, and the "key" value has no part in it. The
        // sort value 20.7 is cut to 20.
        QTest::newRow("id from label, flags and sort")
            << QByteArray(R"({"alwaysDomainGroups": [{"label": " Video ", "key": "k", "enabled": false,
                               "sort": 20.7, "collapsedByDefault": false, "domains": [{"domain": "v.example"}]}]})")
            << QStringList{"always_Video/Video/off/20/open: v.example(custom,on)"} << QStringList{};
        // Items are gathered by their trimmed group key, so " g " and "g" share a group, and the
        // first item with that key sets the label. An item without a key goes to the group custom,
        // although its preset is still direct.
        QTest::newRow("flat never list makes fallback groups")
            << QByteArray(R"({"neverDomains": ["a.example", {"domain": "b.example", "groupKey": " g ",
                               "groupLabel": "G"}, {"domain": "c.example", "groupKey": "g", "groupLabel": "ignored"},
                               {"domain": " "}, null]})")
            << QStringList{}
            << QStringList{"legacy:never:custom/custom/on/0/collapsed: a.example(direct,on)",
                           "legacy:never:g/G/on/0/collapsed: b.example(direct,on) c.example(direct,on)"};
        // A blank key or label counts as missing. The preset given with the item is kept, as it
        // does not depend on the group.
        QTest::newRow("blank group key and label")
            << QByteArray(R"({"alwaysDomains": [{"domain": "a.example", "preset": "x", "groupKey": " ",
                               "groupLabel": " "}]})")
            << QStringList{"legacy:always:custom/custom/on/0/collapsed: a.example(x,on)"} << QStringList{};
        // The flat list is a fallback for documents without usable groups and is not merged with
        // them. A flat value that is no list simply gives no groups.
        QTest::newRow("usable groups hide the flat list")
            << QByteArray(R"({"alwaysDomainGroups": [{"id": "g", "domains": [{"domain": "g.example"}]}],
                              "alwaysDomains": ["flat.example"], "neverDomains": "not a list"})")
            << QStringList{QStringLiteral("g/Без группы/on/0/collapsed: g.example(custom,on)")}
            << QStringList{};
    }
    void readsClientDefaults() {
        QFETCH(QByteArray, defaults);
        QFETCH(QStringList, always);
        QFETCH(QStringList, never);
        const KivClientDefaults read = KivClientDefaults::fromJson(Json::parse(defaults.toStdString()));
        QCOMPARE(describe(read.alwaysDomainGroups), always);
        QCOMPARE(describe(read.neverDomainGroups), never);
    }

    // Unlike the presets under routing, these are trimmed, and blank texts and nulls are dropped.
    // The number 5 still becomes text.
    void readsDefaultPresetsAsTrimmedTexts() {
        const KivClientDefaults read =
            KivClientDefaults::fromJson(Json::parse(R"({"presets": [" youtube ", "", null, 5, "  "]})"));
        QCOMPARE(read.presets, (QStringList{"youtube", "5"}));
    }

    void readsPackageSeeds_data() {
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("full")
            << QByteArray(R"({"package": "a.b", "label": "AB", "groupKey": "g", "groupLabel": 1})")
            << QByteArray(R"({"package":"a.b","label":"AB","groupKey":"g","groupLabel":"1"})");
        // The fallback to packageName fills in the package but not the label, which is taken from
        // "package" alone and so stays empty. An absent group key is left out of the output
        // instead of being written as null.
        QTest::newRow("package name fallback, label from package")
            << QByteArray(R"({"package": null, "packageName": "c.d", "groupKey": null})")
            << QByteArray(R"({"package":"c.d","label":""})");
        QTest::newRow("label from package")
            << QByteArray(R"({"package": "e.f"})") << QByteArray(R"({"package":"e.f","label":"e.f"})");
    }
    void readsPackageSeeds() {
        QFETCH(QByteArray, seed);
        QFETCH(QByteArray, expected);
        // Json is the ordered variant of the library's type, so comparing the dumped bytes also
        // checks the order of the keys.
        const Json json = AndroidPackageSeed::fromJson(Json::parse(seed.toStdString())).toJson();
        QCOMPARE(QByteArray::fromStdString(json.dump()), expected);
    }

    void choosesEndpoint_data() {
        QTest::addColumn<QByteArray>("endpoints");
        QTest::addColumn<QString>("id"); // null: no id given
        QTest::addColumn<bool>("allowAdvanced");
        QTest::addColumn<QString>("expected"); // title of the chosen endpoint

        // Both ids occur twice, and the first "lab" is advanced while the second is not. Titles
        // tell the twins apart, so the expectation names a title and not an id.
        const QByteArray mixed = R"([{"id": "lab", "title": "lab", "advanced": true},
                                    {"id": "a", "title": "first a"}, {"id": "a", "title": "second a"},
                                    {"id": "lab", "title": "second lab"}])";
        QTest::newRow("no id gives the first normal") << mixed << QString() << true << "first a";
        QTest::newRow("first of equal ids") << mixed << "a" << false << "first a";
        QTest::newRow("advanced allowed") << mixed << "lab" << true << "lab";
        // The search stops at the first endpoint with the id. As that one is advanced and refused,
        // the answer is the first normal endpoint, not the later "lab" that would be allowed.
        QTest::newRow("advanced refused, later twin not looked at") << mixed << "lab" << false << "first a";
        QTest::newRow("unknown id") << mixed << "zz" << true << "first a";
        QTest::newRow("ids are case-sensitive") << mixed << "A" << true << "first a";
        // With no normal endpoint to fall back on, the first of the list is given even though it
        // is advanced and was not asked for. Its title comes from its id.
        QTest::newRow("all advanced: the first") << QByteArray(R"([{"id": "x", "advanced": true},
                                                                  {"id": "y", "advanced": true}])")
                                                 << "y" << false << "x";
    }
    void choosesEndpoint() {
        QFETCH(QByteArray, endpoints);
        QFETCH(QString, id);
        QFETCH(bool, allowAdvanced);
        QFETCH(QString, expected);
        const KivProfile profile = read("{\"endpoints\": " + endpoints + "}");
        // Only a null text stands for "no id given"; an empty but non-null one would be passed on
        // as an id to look for.
        const std::optional<QString> wanted = id.isNull() ? std::nullopt : std::optional<QString>(id);
        QCOMPARE(profile.endpointById(wanted, allowAdvanced).title, expected);
    }

    // With an empty list there is nothing to fall back on, so both calls have to throw instead of
    // returning a reference to nothing.
    void profileWithoutEndpointHasNoPrimary() {
        const KivProfile profile = read(R"({"endpoint": {}})");
        QVERIFY(profile.normalEndpoints().empty());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, profile.primary());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, profile.endpointById(QStringLiteral("x")));
    }

    void activeDomains_data() {
        QTest::addColumn<QByteArray>("routing");
        QTest::addColumn<QStringList>("presets");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("expected");

        const QByteArray entries = R"({"entries": [{"domain": "a.example", "preset": "x"},
                                                   {"domain": "b.example", "preset": "y"}]})";
        // Entries count when their preset is chosen, so b.example with preset y stays out. Extras
        // are what a user typed: they are normalised, and the blank one is dropped.
        QTest::newRow("entries of chosen presets and extras")
            << entries << QStringList{"x"} << QStringList{"C.example/path", " "}
            << QStringList{"a.example", "c.example"};
        // Names from entries are not lowered, only freed of duplicates. The order follows the code
        // units: Z is 0x5A, a is 0x61 and ä is 0xE4, so the capital Z comes first.
        QTest::newRow("entries taken unchanged, sorted by code unit")
            << QByteArray(R"({"entries": [{"domain": "Z.example", "preset": "x"}, {"domain": "a.example",
                              "preset": "x"}, {"domain": "a.example", "preset": "x"}]})")
            << QStringList{"x"} << QStringList{"https://ä.example"}
            << QStringList{"Z.example", "a.example", QStringLiteral("ä.example")};
        // Plain domains belong to no preset, so choosing any preset at all brings in the whole
        // list, again unchanged.
        QTest::newRow("plain domains when presets chosen")
            << QByteArray(R"({"domains": ["d.example", "B.example"]})") << QStringList{"any"} << QStringList{}
            << QStringList{"B.example", "d.example"};
        // With no preset chosen the profile contributes nothing, and what is left is the extra
        // name without its trailing dot.
        QTest::newRow("no presets: only extras")
            << QByteArray(R"({"domains": ["d.example"]})") << QStringList{} << QStringList{"E.example."}
            << QStringList{"e.example"};
    }
    void activeDomains() {
        QFETCH(QByteArray, routing);
        QFETCH(QStringList, presets);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, expected);
        const KivProfile profile = read("{\"routing\": " + routing + "}");
        QCOMPARE(profile.activeDomains(OrderedStringSet::fromList(presets), extra), expected);
    }

    void readsSampleProfile() {
        // The directory macro has to expand to a string literal, since it is joined to the file
        // name at compile time.
        QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/profile-sample.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const KivProfile profile = read(file.readAll());
        QCOMPARE(endpointIds(profile.endpoints), (QStringList{"de-fra-1", "nl-ams-1", "fi-hel-1", "lab-1"}));
        // The difference from the full list above is lab-1, the advanced endpoint, which must not
        // be offered as a normal one.
        QCOMPARE(endpointIds(profile.normalEndpoints()), (QStringList{"de-fra-1", "nl-ams-1", "fi-hel-1"}));
        QCOMPARE(profile.primary().title, QStringLiteral("Германия — Франкфурт"));
        QCOMPARE(profile.presets, (QStringList{"youtube", "instagram", "telegram", "discord", "ai"}));
        QVERIFY(profile.clientDefaults.has_value());
        // The cast gives the expected count the same type as size().
        QCOMPARE(profile.clientDefaults->alwaysDomainGroups.size(), std::size_t(4));
        QCOMPARE(describe(profile.clientDefaults->neverDomainGroups),
                 QStringList{
                     QStringLiteral("ru-services/Российские сервисы/on/10/collapsed: gosuslugi.ru(direct,on) "
                                    "sberbank.ru(direct,on) yandex.ru(direct,on) vk.com(direct,on)")});
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
