// A service answer to "/api/profile", bytes as they come off the network, through to the engine
// document the client writes from the profile: the document must read back as JSON with its blocks.
#include "harness.h"

#include "service/service_answer.h"
#include "model/kiv_profile.h"
#include "engine/singbox_config.h"

#include <iterator>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// The input's first byte picks the answer's Content-Type, the rest is its body.
const QByteArray contentTypes[] = {"application/json",
                                   "application/json; charset=utf-8",
                                   "application/json; charset=\"UTF-16LE\"",
                                   "text/plain; charset=windows-1251",
                                   "text/html",
                                   ""};

// As the service client takes an answer: read as JSON, refused unless an object, then read as a profile.
std::optional<KivProfile> profileFrom(const QByteArray& body, const QByteArray& contentType) {
    Json answer;
    try {
        answer = readServiceAnswer(body, contentType);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    if (!answer.is_object())
        return std::nullopt;
    try {
        return KivProfile::fromJson(answer);
    } catch (const ProfileTypeError&) {
        return std::nullopt;
    }
}

QStringList groupDomains(const KivProfile& profile) {
    QStringList domains;
    if (!profile.clientDefaults)
        return domains;
    for (const auto* side :
         {&profile.clientDefaults->alwaysDomainGroups, &profile.clientDefaults->neverDomainGroups})
        for (const DomainGroup& group : *side)
            for (const GroupedDomainItem& item : group.domains)
                domains << item.domain;
    return domains;
}

void checkDocument(const QByteArray& text) {
    Json reread;
    try {
        reread = Json::parse(text.constData(), text.constData() + text.size());
    } catch (const Json::exception& error) {
        fuzz::finding(QStringLiteral("the engine document does not read back: %1").arg(error.what()));
    }
    static const std::vector<std::string> blocks{"log",       "dns",   "inbounds",
                                                 "outbounds", "route", "experimental"};
    std::vector<std::string> keys;
    for (const auto& [key, value] : reread.items())
        keys.push_back(key);
    if (keys != blocks)
        fuzz::finding(
            QStringLiteral("the engine document's blocks are %1").arg(QString::fromStdString(reread.dump())));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray contentType = contentTypes[data[0] % std::size(contentTypes)];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const std::optional<KivProfile> profile = profileFrom(body, contentType);
    // A profile without servers is refused before anything is built from it.
    if (!profile || profile->endpoints.empty())
        return 0;
    const OrderedStringSet presets = OrderedStringSet::fromList(profile->presets);
    const QStringList domains = profile->activeDomains(presets, groupDomains(*profile));
    // A few servers are enough: each adds the same work over the same domains.
    const std::size_t servers = std::min<std::size_t>(profile->endpoints.size(), 3);
    for (std::size_t i = 0; i < servers; ++i)
        for (const ProxyMode mode : {ProxyMode::Whitelist, ProxyMode::Blacklist})
            for (const bool tunDnsMode : {false, true})
                checkDocument(SingboxConfigBuilder::serialize(SingboxConfigBuilder::build(
                    domains, profile->endpoints[i], mode, presets, tunDnsMode,
                    QStringLiteral("api.kiv.invalid"), QStringLiteral("fuzz-secret"))));
    return 0;
}
