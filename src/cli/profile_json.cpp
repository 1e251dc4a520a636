/*
 * Turns a profile file into a KivProfile, and a KivProfile into the JSON that kivctl prints.
 * Reading goes from raw bytes through the depth-limited JSON reader to KivProfile::fromJson, and a
 * parse or type error is rethrown with the path in front. Writing builds an ordered document, so
 * keys print in the order they are added here, and the secret fields pass through hidden().
 */
#include "cli/profile_json.h"

#include "cli/command.h"
#include "core/json_reader.h"
#include "core/json_text.h"

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

Json groupList(const std::vector<DomainGroup>& groups) {
    // Made an array explicitly: a default Json is null, so an empty list would print as null
    // rather than [].
    Json list = Json::array();
    for (const DomainGroup& group : groups) {
        Json items = Json::array();
        for (const GroupedDomainItem& item : group.domains)
            items.push_back(
                {{"domain", utf8(item.domain)}, {"preset", utf8(item.preset)}, {"enabled", item.enabled}});
        list.push_back({{"id", utf8(group.id)},
                        {"label", utf8(group.label)},
                        {"enabled", group.enabled},
                        {"sort", group.sort},
                        {"collapsedByDefault", group.collapsedByDefault},
                        {"domains", std::move(items)}});
    }
    return list;
}

} // namespace

std::string hidden(const QString& secret) {
    // The fixed text gives away neither the content nor the length of the secret.
    return secret.isEmpty() ? std::string() : std::string("(hidden)");
}

KivProfile readProfileFile(const QString& path) {
    // Stays outside the try blocks because its error already names the path.
    const QByteArray bytes = readFile(path);
    Json document;
    try {
        // The view points into bytes, which has to live until parsing ends. The explicit size
        // keeps a NUL byte from cutting the text short.
        document = readJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const JsonReadError& error) {
        throw std::runtime_error(QStringLiteral("%1: not a JSON document (%2)")
                                     .arg(path, QString::fromUtf8(error.what()))
                                     .toStdString());
    }
    // Here the text is valid JSON, so the message carries only the path and the type error.
    try {
        return KivProfile::fromJson(document);
    } catch (const ProfileTypeError& error) {
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(path, QString::fromUtf8(error.what())).toStdString());
    }
}

Json profileToJson(const KivProfile& profile) {
    Json endpoints = Json::array();
    for (const KivEndpoint& endpoint : profile.endpoints)
        endpoints.push_back({{"id", utf8(endpoint.id)},
                             {"title", utf8(endpoint.title)},
                             {"host", utf8(endpoint.host)},
                             {"port", endpoint.port},
                             {"uuid", hidden(endpoint.uuid)},
                             {"publicKey", hidden(endpoint.publicKey)},
                             {"shortId", hidden(endpoint.shortId)},
                             {"sni", utf8(endpoint.sni)},
                             {"flow", utf8(endpoint.flow)},
                             {"advanced", endpoint.advanced}});
    Json entries = Json::array();
    for (const RouteEntry& entry : profile.entries)
        entries.push_back({{"domain", utf8(entry.domain)}, {"preset", utf8(entry.preset)}});
    // Stays null when the profile has no client defaults; the key is printed either way.
    Json clientDefaults = nullptr;
    if (profile.clientDefaults)
        clientDefaults = {{"presets", jsonTextList(profile.clientDefaults->presets)},
                          {"alwaysDomainGroups", groupList(profile.clientDefaults->alwaysDomainGroups)},
                          {"neverDomainGroups", groupList(profile.clientDefaults->neverDomainGroups)}};

    Json document = Json::object();
    document["code"] = hidden(profile.code);
    // An absent label prints as null and an empty one as "", so the two can be told apart.
    document["label"] = profile.label ? Json(utf8(*profile.label)) : Json(nullptr);
    document["endpoints"] = std::move(endpoints);
    document["domains"] = jsonTextList(profile.domains);
    document["presets"] = jsonTextList(profile.presets);
    document["entries"] = std::move(entries);
    document["clientDefaults"] = std::move(clientDefaults);
    return document;
}

} // namespace cli
