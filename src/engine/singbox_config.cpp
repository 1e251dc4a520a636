/*
 * Builds the engine's JSON configuration from one server, a routing mode and a domain list,
 * keeping no state between calls. build() normalizes the list, decides whether Telegram and
 * Discord need address rules of their own, and passes the same final list to dns() and route(). In
 * whitelist mode the two work as a pair: dns() hands the listed names fake addresses and route()
 * sends those names to the proxy. The sections refer to each other by tag, so the tags must match
 * across them. Route rules are tried from the top, which makes their order part of the behaviour.
 */
#include "engine/singbox_config.h"

#include "core/json_text.h"
#include "engine/control_api.h"
#include "model/discord_routes.h"
#include "model/domain_normalize.h"
#include "model/telegram_routes.h"

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {

// The tag of the DNS server defined in dns(). The "final" entry there, the route's default
// resolver and both outbounds refer to it, so it is kept in one place.
const char* const directResolver = "dns-direct";

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Built field by field: there is one of these per domain, and a braced list would copy every part.
Json domainRule(const QString& domain, const char* outbound) {
    Json suffix = Json::array();
    suffix.push_back(utf8(domain));
    Json rule = Json::object();
    // The reference points into rule itself, so fields added through it are part of the returned
    // value. An ordered object stores its fields in a vector, and reserving three avoids regrowing
    // it.
    auto& fields = rule.get_ref<Json::object_t&>();
    fields.reserve(3);
    fields.emplace("domain_suffix", std::move(suffix));
    fields.emplace("action", "route");
    fields.emplace("outbound", outbound);
    return rule;
}

} // namespace

Json SingboxConfigBuilder::build(const QStringList& domains, const KivEndpoint& endpoint, ProxyMode mode,
                                 const OrderedStringSet& presets, bool tunDnsModeSupported,
                                 const QString& serviceHost, const QString& controlSecret) {
    QStringList finalDomains = normalizeDomainList(domains);
    // Both are decided on the user's own list, before the service names join it.
    const bool withTelegram = wantTelegram(finalDomains, mode, presets);
    const bool withDiscord = wantDiscord(finalDomains, mode, presets);
    // Only in whitelist mode does the list name what goes through the proxy. In the other mode it
    // names what goes direct, so adding the service names there would send them past the tunnel.
    if (mode == ProxyMode::Whitelist && (withTelegram || withDiscord)) {
        QStringList serviceNames;
        if (withTelegram)
            serviceNames += TelegramRoutes::domains();
        if (withDiscord)
            serviceNames += DiscordRoutes::domains();
        // Merging the few service names keeps a long user list from being sorted a second time.
        std::sort(serviceNames.begin(), serviceNames.end());
        const qsizetype userCount = finalDomains.size();
        finalDomains += serviceNames;
        // Both halves must already be sorted, with userCount marking where the second begins.
        // Merging leaves equal names side by side, which std::unique needs: a.com, t.me merged
        // with t.me, telegram.org gives t.me twice in a row, and one is erased.
        std::inplace_merge(finalDomains.begin(), finalDomains.begin() + userCount, finalDomains.end());
        finalDomains.erase(std::unique(finalDomains.begin(), finalDomains.end()), finalDomains.end());
    }

    Json document = Json::object();
    document["log"] = {{"level", "info"}};
    document["dns"] = dns(finalDomains, mode);
    document["inbounds"] = Json::array({tunInbound(endpoint, tunDnsModeSupported), mixedInbound()});
    document["outbounds"] = outbounds(endpoint, QString::fromLatin1(directResolver));
    document["route"] = route(finalDomains, mode, withTelegram, withDiscord, serviceHost);
    document["experimental"] = clashApi(controlSecret);
    return document;
}

QByteArray SingboxConfigBuilder::serialize(const Json& document) {
    // The replace handler turns invalid UTF-8 into the replacement character, where the default
    // handler would throw. The false argument leaves non-ASCII text as it is instead of escaping
    // it.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    QByteArray bytes(text.data(), qsizetype(text.size()));
    bytes.append('\n');
    return bytes;
}

Json SingboxConfigBuilder::dns(const QStringList& domains, ProxyMode mode) {
    // Fake addresses serve to carry a name through to routing: the engine answers with an address
    // from the range and maps a later connection to it back to the name. That is needed only where
    // listed names are picked out for the proxy, and an empty list leaves nothing to pick out.
    const bool fakeIp = mode == ProxyMode::Whitelist && !domains.isEmpty();
    Json servers = Json::array({{{"type", "udp"}, {"tag", directResolver}, {"server", "8.8.8.8"}}});
    Json rules = Json::array();
    if (fakeIp) {
        servers.push_back({{"type", "fakeip"}, {"tag", "dns-fakeip"}, {"inet4_range", "198.18.0.0/15"}});
        rules.push_back({{"domain_suffix", jsonTextList(domains)},
                         {"query_type", Json::array({"A", "AAAA"})},
                         {"server", "dns-fakeip"}});
    }
    // Names that no rule matches are resolved by the direct server. Answering with IPv4 only fits
    // route(), which rejects IPv6 traffic.
    return {{"servers", servers},
            {"rules", rules},
            {"final", directResolver},
            {"independent_cache", true},
            {"strategy", "ipv4_only"}};
}

Json SingboxConfigBuilder::tunInbound(const KivEndpoint& endpoint, bool tunDnsModeSupported) {
    Json tun = {{"type", "tun"},
                {"tag", "tun-in"},
                {"address", Json::array({"172.19.0.1/30", "fdfe:dcba:9876::1/126"})},
                {"mtu", 1500},
                {"auto_route", true}};
    // The engine refuses a configuration with keys it does not know, so this one is written only
    // when the caller says the installed version has it.
    if (tunDnsModeSupported)
        tun["dns_mode"] = "disabled";
    tun["strict_route"] = false;
    tun["stack"] = "mixed";
    // The server's own address must not loop back into the tunnel.
    if (isIp(endpoint.host))
        tun["route_exclude_address"] = Json::array({utf8(endpoint.host + QStringLiteral("/32"))});
    return tun;
}

Json SingboxConfigBuilder::mixedInbound() {
    return {{"type", "mixed"}, {"tag", "mixed-in"}, {"listen", "127.0.0.1"}, {"listen_port", 2080}};
}

Json SingboxConfigBuilder::outbounds(const KivEndpoint& endpoint, const QString& domainResolver) {
    Json proxy = {{"type", "vless"},
                  {"tag", "proxy"},
                  {"server", utf8(endpoint.host)},
                  {"server_port", endpoint.port},
                  {"uuid", utf8(endpoint.uuid)},
                  {"flow", utf8(endpoint.flow)}};
    // When the server is given as a host name, this tells the engine which DNS server resolves it.
    // The key is added at this point because the ordered document keeps insertion order.
    if (!domainResolver.isEmpty())
        proxy["domain_resolver"] = utf8(domainResolver);
    proxy["tls"] = {{"enabled", true},
                    {"server_name", utf8(endpoint.sni)},
                    {"utls", {{"enabled", true}, {"fingerprint", "chrome"}}},
                    {"reality",
                     {{"enabled", true},
                      {"public_key", utf8(endpoint.publicKey)},
                      {"short_id", utf8(endpoint.shortId)}}}};
    proxy["packet_encoding"] = "xudp";

    Json direct = {{"type", "direct"}, {"tag", "direct"}};
    if (!domainResolver.isEmpty())
        direct["domain_resolver"] = utf8(domainResolver);
    return Json::array({proxy, direct});
}

Json SingboxConfigBuilder::route(const QStringList& domains, ProxyMode mode, bool wantTelegram,
                                 bool wantDiscord, const QString& serviceHost) {
    const bool whitelist = mode == ProxyMode::Whitelist;
    Json rules = Json::array();
    // First in the list, so that no later rule, such as the UDP 443 reject or a proxy rule for the
    // same domain, can catch the service host.
    rules.push_back(domainRule(serviceHost, "direct"));
    rules.push_back({{"ip_version", 6}, {"action", "reject"}});
    // Outside whitelist mode the listed names leave directly. Standing above the UDP 443 reject,
    // these rules also let such names keep QUIC.
    if (!whitelist)
        for (const QString& domain : domains)
            rules.push_back(domainRule(domain, "direct"));
    // Matches by address, for connections that carry no domain name. Being above the UDP 443
    // reject, it also spares these ranges from it.
    if (wantTelegram)
        rules.push_back({{"ip_cidr", jsonTextList(TelegramRoutes::ipCidrs())},
                         {"action", "route"},
                         {"outbound", "proxy"}});
    if (wantDiscord)
        rules.push_back({{"ip_cidr", jsonTextList(DiscordRoutes::ipCidrs())},
                         {"action", "route"},
                         {"outbound", "proxy"}});
    // Sniffing reads the protocol and host name from the first bytes and then lets matching go on.
    // It has to precede the "protocol" test and the domain rules below, which use what it finds.
    if (whitelist)
        rules.push_back({{"action", "sniff"}, {"timeout", "300ms"}});
    // Port 53 is the second way to recognize DNS, so plain queries are caught even where no
    // sniffing has run.
    rules.push_back({{"type", "logical"},
                     {"mode", "or"},
                     {"rules", Json::array({{{"protocol", "dns"}}, {{"port", 53}}})},
                     {"action", "hijack-dns"}});
    // Refusing QUIC makes browsers fall back to TCP. In whitelist mode this stands above the
    // domain rules, so it applies to listed names as well.
    rules.push_back({{"network", "udp"}, {"port", 443}, {"action", "reject"}});
    rules.push_back({{"ip_is_private", true}, {"action", "route"}, {"outbound", "direct"}});
    if (whitelist)
        for (const QString& domain : domains)
            rules.push_back(domainRule(domain, "proxy"));
    // Whatever no rule caught takes the mode's default: direct when the list names the proxied
    // domains, the proxy when it names the exceptions.
    return {{"rules", std::move(rules)},
            {"final", whitelist ? "direct" : "proxy"},
            {"auto_detect_interface", true},
            {"default_domain_resolver", directResolver}};
}

Json SingboxConfigBuilder::clashApi(const QString& controlSecret) {
    Json api = {{"external_controller", utf8(controlApi::address)}};
    // Without a secret any local program or web page could read and steer the engine.
    if (!controlSecret.isEmpty())
        api["secret"] = utf8(controlSecret);
    return {{"clash_api", api}};
}

bool SingboxConfigBuilder::isIp(const QString& text) {
    const QStringList groups = text.split(QLatin1Char('.'));
    return groups.size() == 4 && std::all_of(groups.begin(), groups.end(), [](const QString& group) {
               return !group.isEmpty() && group.size() <= 3 &&
                      std::all_of(group.begin(), group.end(),
                                  [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
           });
}

// Compares two booleans. In whitelist mode the address rules are wanted when the list or presets
// call for Telegram; in the other mode they are wanted when these do not, since a listed Telegram
// is then meant to go direct.
bool SingboxConfigBuilder::wantTelegram(const QStringList& domains, ProxyMode mode,
                                        const OrderedStringSet& presets) {
    return TelegramRoutes::neededFor(domains, presets) == (mode == ProxyMode::Whitelist);
}

bool SingboxConfigBuilder::wantDiscord(const QStringList& domains, ProxyMode mode,
                                       const OrderedStringSet& presets) {
    return DiscordRoutes::neededFor(domains, presets) == (mode == ProxyMode::Whitelist);
}
