/*
 * Checks the sing-box configuration that SingboxConfigBuilder makes from a domain list, an
 * endpoint, a proxy mode and presets. Two documents are compared byte for byte with golden files;
 * the other tests look at one part each, such as the route and DNS rules, the tun inbound, the
 * proxy outbound, the control API or the text layout. Small helpers turn JSON into string lists,
 * so that a failed comparison reads as words. Json keeps its keys in insertion order, and several
 * checks depend on that order.
 */
#include "engine/singbox_config.h"

#include <QFile>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// Given to every build here. The route tests expect it to go direct in both modes, as the first
// rule.
const QString serviceHost = QStringLiteral("api.kiv.example");

// Throws when the file is missing because QVERIFY cannot be used in a function that returns a
// value: it leaves with a plain return.
KivProfile sampleProfile() {
    QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/profile-sample.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("sample profile missing");
    return KivProfile::fromJson(Json::parse(file.readAll().toStdString()));
}

// An unreadable file gives an empty array. The caller has to check for that, so that a missing
// golden file fails as such and not as a difference in content.
QByteArray golden(const char* name) {
    QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// get() throws when the value is not a string, so a null or a number fails the test and is not
// taken for empty text.
QString text(const Json& value) {
    return QString::fromStdString(value.get<std::string>());
}

QStringList texts(const Json& list) {
    QStringList result;
    for (const Json& value : list)
        result.append(text(value));
    return result;
}

// One short word per route rule, with the domain of per-domain rules, so a whole rule list is one line.
QStringList ruleShapes(const Json& rules) {
    QStringList shapes;
    for (const Json& rule : rules) {
        if (rule.contains("domain_suffix"))
            shapes.append(
                QStringLiteral("%1:%2").arg(text(rule["outbound"]), texts(rule["domain_suffix"]).join(',')));
        else if (rule.contains("ip_cidr"))
            shapes.append(texts(rule["ip_cidr"]).first() == QLatin1String("91.108.4.0/22") ? "telegram"
                                                                                           : "discord");
        else if (rule.contains("ip_version"))
            shapes.append("ipv6");
        else if (rule.contains("ip_is_private"))
            shapes.append("private");
        else if (rule.contains("network"))
            shapes.append("quic");
        else
            shapes.append(text(rule["action"]));
    }
    return shapes;
}

// The names come in document order, so comparing them also checks where a key stands.
QStringList keys(const Json& object) {
    QStringList names;
    for (const auto& item : object.items())
        names.append(QString::fromStdString(item.key()));
    return names;
}

// Passes no secret on. The default endpoint is enough for tests that look only at rules.
Json buildFor(const QStringList& domains, ProxyMode mode, const QStringList& presets,
              const KivEndpoint& endpoint = {}, bool tunDnsMode = false) {
    return SingboxConfigBuilder::build(domains, endpoint, mode, OrderedStringSet::fromList(presets),
                                       tunDnsMode, serviceHost);
}

} // namespace

class TestSingboxConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesGoldenDocument_data() {
        QTest::addColumn<QString>("endpointId");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QStringList>("presets");
        QTest::addColumn<bool>("tunDnsMode");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("goldenFile");

        // The list holds a full URL in mixed case, the same host written plainly and a blank
        // entry, so the golden file fixes what becomes of each. The mode travels through the table
        // as an int and is cast back in the test.
        QTest::newRow("whitelist, telegram, address host, secret")
            << "de-fra-1" << int(ProxyMode::Whitelist)
            << QStringList{"HTTPS://User@WWW.Example.COM:8443/path?q#f", "www.example.com", "  ",
                           "youtube.com"}
            << QStringList{"telegram"} << true << "s3cr3t"
            << "singbox-whitelist.json";
        // Covers a trailing dot, capitals and a path behind the host, with vk.com given twice in
        // different forms.
        QTest::newRow("blacklist, discord, named host")
            << "nl-ams-1" << int(ProxyMode::Blacklist)
            << QStringList{"Gosuslugi.RU.", "vk.com", "sberbank.ru", "vk.com/feed"} << QStringList{"discord"}
            << false << ""
            << "singbox-blacklist.json";
    }
    void matchesGoldenDocument() {
        QFETCH(QString, endpointId);
        QFETCH(int, mode);
        QFETCH(QStringList, domains);
        QFETCH(QStringList, presets);
        QFETCH(bool, tunDnsMode);
        QFETCH(QString, secret);
        QFETCH(QString, goldenFile);
        // A copy, since the profile it is taken from is a temporary that is gone after this
        // statement.
        const KivEndpoint endpoint = sampleProfile().endpointById(endpointId);
        const Json document =
            SingboxConfigBuilder::build(domains, endpoint, ProxyMode(mode),
                                        OrderedStringSet::fromList(presets), tunDnsMode, serviceHost, secret);
        const QByteArray expected = golden(goldenFile.toUtf8().constData());
        QVERIFY(!expected.isEmpty());
        // Compares bytes, not parsed JSON, so key order, indentation and the final line break
        // count as well. An intended change of the output needs new golden files.
        QCOMPARE(SingboxConfigBuilder::serialize(document), expected);
    }

    void routesByModeAndPresets_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QStringList>("presets");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QStringList>("fakeIpDomains"); // empty: no fake-address server and no DNS rule

        const QStringList tail{"sniff", "hijack-dns", "quic", "private"};
        // The preset "custom" adds no rule, so this row shows the fixed rules that whitelist mode
        // has in any case.
        QTest::newRow("whitelist, nothing chosen")
            << int(ProxyMode::Whitelist) << QStringList{} << QStringList{"custom"}
            << QStringList{"direct:api.kiv.example", "ipv6", "sniff", "hijack-dns", "quic", "private"}
            << "direct" << QStringList{};
        QTest::newRow("whitelist, domains normalised once")
            << int(ProxyMode::Whitelist)
            << QStringList{"b.example", "HTTP://A.Example/x", "a.example:443", "bad host"} << QStringList{}
            << QStringList{"direct:api.kiv.example",
                           "ipv6",
                           "sniff",
                           "hijack-dns",
                           "quic",
                           "private",
                           "proxy:a.example",
                           "proxy:b.example"}
            << "direct" << QStringList{"a.example", "b.example"};
        // One Discord name in a whitelist brings in the service's whole set, 14 names here, and
        // the rule by address ahead of "sniff". The typed cdn.discordapp.com still appears once,
        // and zz.example is sorted in with the others, which makes 15 proxy rules.
        QTest::newRow("whitelist, discord named in the list")
            << int(ProxyMode::Whitelist) << QStringList{"zz.example", "cdn.discordapp.com"} << QStringList{}
            << QStringList{"direct:api.kiv.example",
                           "ipv6",
                           "discord",
                           "sniff",
                           "hijack-dns",
                           "quic",
                           "private",
                           "proxy:cdn.discordapp.com",
                           "proxy:dis.gd",
                           "proxy:discord-activities.com",
                           "proxy:discord-attachments-uploads-prd.storage.googleapis.com",
                           "proxy:discord.com",
                           "proxy:discord.gg",
                           "proxy:discord.media",
                           "proxy:discordactivities.com",
                           "proxy:discordapp.com",
                           "proxy:discordapp.net",
                           "proxy:discordcdn.com",
                           "proxy:discordstatus.com",
                           "proxy:dl.discordapp.net",
                           "proxy:updates.discord.com",
                           "proxy:zz.example"}
            << "direct"
            << QStringList{"cdn.discordapp.com",
                           "dis.gd",
                           "discord-activities.com",
                           "discord-attachments-uploads-prd.storage.googleapis.com",
                           "discord.com",
                           "discord.gg",
                           "discord.media",
                           "discordactivities.com",
                           "discordapp.com",
                           "discordapp.net",
                           "discordcdn.com",
                           "discordstatus.com",
                           "dl.discordapp.net",
                           "updates.discord.com",
                           "zz.example"};
        // Blacklist mode turns things round: listed names go direct and the rest falls to the
        // final "proxy". sing-box takes the first rule that fits, so the place of the listed names
        // before the service rules matters. This mode has neither a "sniff" rule nor fake
        // addresses.
        QTest::newRow("blacklist, neither service kept out")
            << int(ProxyMode::Blacklist) << QStringList{"vk.com", "Ya.ru"} << QStringList{"direct"}
            << QStringList{"direct:api.kiv.example",
                           "ipv6",
                           "direct:vk.com",
                           "direct:ya.ru",
                           "telegram",
                           "discord",
                           "hijack-dns",
                           "quic",
                           "private"}
            << "proxy" << QStringList{};
        // Keeping Discord out drops its address rule and puts no domain rules in its place;
        // telegram keeps its own.
        QTest::newRow("blacklist, discord preset kept out")
            << int(ProxyMode::Blacklist) << QStringList{} << QStringList{"discord"}
            << QStringList{"direct:api.kiv.example", "ipv6", "telegram", "hijack-dns", "quic", "private"}
            << "proxy" << QStringList{};
        // A typed name keeps its service out just as a preset does: t.me removes the telegram rule
        // and discord.gg the discord one. Only the typed names become rules, whereas a whitelist
        // would add the whole Discord set.
        QTest::newRow("blacklist, both services in the list, names not added")
            << int(ProxyMode::Blacklist) << QStringList{"t.me", "discord.gg"} << QStringList{}
            << QStringList{"direct:api.kiv.example",
                           "ipv6",
                           "direct:discord.gg",
                           "direct:t.me",
                           "hijack-dns",
                           "quic",
                           "private"}
            << "proxy" << QStringList{};
    }
    void routesByModeAndPresets() {
        QFETCH(int, mode);
        QFETCH(QStringList, domains);
        QFETCH(QStringList, presets);
        QFETCH(QStringList, rules);
        QFETCH(QString, final);
        QFETCH(QStringList, fakeIpDomains);
        const Json document = buildFor(domains, ProxyMode(mode), presets);
        QCOMPARE(ruleShapes(document["route"]["rules"]), rules);
        QCOMPARE(text(document["route"]["final"]), final);

        const Json& dns = document["dns"];
        // The fake-address server and its single DNS rule come and go together. QCOMPARE wants the
        // same type on both sides, hence std::size_t.
        QCOMPARE(dns["servers"].size(), fakeIpDomains.isEmpty() ? std::size_t(1) : std::size_t(2));
        if (fakeIpDomains.isEmpty()) {
            QVERIFY(dns["rules"].empty());
        } else {
            QCOMPARE(dns["rules"].size(), std::size_t(1));
            QCOMPARE(texts(dns["rules"][0]["domain_suffix"]), fakeIpDomains);
            QCOMPARE(text(dns["rules"][0]["server"]), QStringLiteral("dns-fakeip"));
        }
    }

    void tunInboundFollowsHostAndEngine_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("tunDnsMode");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("excluded"); // empty: no excluded address

        // The order of the keys is part of the expectation; the excluded address, where there is
        // one, comes last.
        const QStringList plain{"type", "tag", "address", "mtu", "auto_route", "strict_route", "stack"};
        const QStringList excluding = plain + QStringList{"route_exclude_address"};
        QTest::newRow("address host") << "203.0.113.7" << false << excluding << "203.0.113.7/32";
        QTest::newRow("no range check") << "999.1.1.1" << false << excluding << "999.1.1.1/32";
        QTest::newRow("host name") << "nl1.kiv.example" << false << plain << "";
        QTest::newRow("three groups") << "1.2.3" << false << plain << "";
        QTest::newRow("five groups") << "1.2.3.4.5" << false << plain << "";
        QTest::newRow("four digits") << "1234.1.1.1" << false << plain << "";
        QTest::newRow("empty group") << "1..3.4" << false << plain << "";
        // The host is matched whole and untrimmed, so one space at the end is enough to make it a
        // name.
        QTest::newRow("trailing space") << "1.2.3.4 " << false << plain << "";
        QTest::newRow("non-ascii digits") << QStringLiteral("١.2.3.4") << false << plain << "";
        // dns_mode is written only when the flag is set, and its place is between auto_route and
        // strict_route.
        QTest::newRow("engine with dns mode")
            << "h.example" << true
            << QStringList{"type", "tag", "address", "mtu", "auto_route", "dns_mode", "strict_route", "stack"}
            << "";
    }
    void tunInboundFollowsHostAndEngine() {
        QFETCH(QString, host);
        QFETCH(bool, tunDnsMode);
        QFETCH(QStringList, keys);
        QFETCH(QString, excluded);
        KivEndpoint endpoint;
        endpoint.host = host;
        // Copied out, because the built document is a temporary: a reference into it would dangle
        // after this statement.
        const Json tun = buildFor({}, ProxyMode::Whitelist, {}, endpoint, tunDnsMode)["inbounds"][0];
        // The :: is needed, as QFETCH has declared a local variable named keys that hides the
        // helper.
        QCOMPARE(::keys(tun), keys);
        // With no address expected, the key list above has already shown that
        // route_exclude_address is absent.
        if (!excluded.isEmpty())
            QCOMPARE(texts(tun["route_exclude_address"]), QStringList{excluded});
    }

    void writesEndpointTextsAsGiven() {
        KivEndpoint endpoint;
        endpoint.host = QStringLiteral("h.example");
        endpoint.port = 8443;
        const Json proxy = buildFor({}, ProxyMode::Whitelist, {}, endpoint)["outbounds"][0];
        // The port has to be a JSON number; a string "8443" would fail here.
        QVERIFY(proxy["server_port"].is_number_integer());
        QCOMPARE(proxy["server_port"].get<int>(), 8443);
        // These three were not set on the endpoint. Their keys must be present all the same, with
        // empty text: text() would throw on null.
        QCOMPARE(text(proxy["flow"]), QString());
        QCOMPARE(text(proxy["uuid"]), QString());
        QCOMPARE(text(proxy["tls"]["reality"]["short_id"]), QString());
    }

    void controlApiCarriesSecretOnlyWhenGiven() {
        const KivEndpoint endpoint;
        const Json open =
            SingboxConfigBuilder::build({}, endpoint, ProxyMode::Whitelist, {}, false, serviceHost);
        // dump() without arguments writes compact JSON in key order. The exact text therefore
        // shows that without a secret there is no "secret" key at all, not even an empty one, and
        // that a given secret follows external_controller.
        QCOMPARE(open["experimental"].dump(),
                 std::string(R"({"clash_api":{"external_controller":"127.0.0.1:9090"}})"));
        const Json locked = SingboxConfigBuilder::build({}, endpoint, ProxyMode::Whitelist, {}, false,
                                                        serviceHost, QStringLiteral("k"));
        QCOMPARE(locked["experimental"].dump(),
                 std::string(R"({"clash_api":{"external_controller":"127.0.0.1:9090","secret":"k"}})"));
    }

    void serializesOneItemPerLine() {
        Json document = Json::object();
        document["empty"] = Json::array();
        // The byte 0xff cannot occur in valid UTF-8, and nlohmann's dump throws on it by default.
        // serialize has to put U+FFFD in its place, the bytes EF BF BD, and leave the Cyrillic
        // letter unescaped.
        document["text"] = "ж\xff";
        document["list"] = Json::array({1, true});
        // Two spaces per level, an empty array kept on its line, and one line break at the end of
        // the document.
        QCOMPARE(SingboxConfigBuilder::serialize(document),
                 QByteArray("{\n  \"empty\": [],\n  \"text\": \"ж\xEF\xBF\xBD\",\n  \"list\": [\n    1,\n    "
                            "true\n  ]\n}\n"));
    }
};

// No GUI application is needed. The moc output has to be included below because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSingboxConfig)
#include "tst_singbox_config.moc"
