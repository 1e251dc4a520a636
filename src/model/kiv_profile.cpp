/*
 * Reads a profile document from JSON and answers which server to use and which domains are active.
 * Parsing goes through small helpers of two kinds: tolerant ones replace a missing or odd value
 * with a default, while strict ones throw ProfileTypeError and so reject the whole document. Newer
 * and older shapes are both accepted: a list of endpoints or a single one, routing entries or
 * separate domain and preset lists, ready groups or flat lists grouped here. The older shape is
 * used only when the newer one yields nothing. The query methods work on the parsed result and
 * change nothing.
 */
#include "model/kiv_profile.h"

#include "core/json_text.h"
#include "model/domain_normalize.h"
#include "model/model_log.h"
#include "model/model_texts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

using Json = nlohmann::ordered_json;

namespace {

// The value under key, or nullptr when it is missing or null: the two mean the same in this document.
const Json* present(const Json& object, const char* key) {
    // A value that is not an object counts as having no keys, so the helpers built on this need no
    // type check of their own.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The list under key; an empty list when the value is missing or not a list (tolerant keys).
const Json& listOrEmpty(const Json& object, const char* key) {
    // Static because the function returns a reference, which has to stay valid after the call.
    static const Json empty = Json::array();
    const Json* value = present(object, key);
    return value && value->is_array() ? *value : empty;
}

[[noreturn]] void rejectType(const char* key, const char* expected, const Json& value) {
    throw ProfileTypeError(QStringLiteral("profile key \"%1\" must be %2, found %3")
                               .arg(key, expected, value.type_name())
                               .toStdString());
}

// A strictly typed key: missing or null gives nullptr, a value of another type rejects the document.
// name is how the message calls the key ("key.code"); the key itself by default.
const Json* strict(const Json& object, const char* key, bool (Json::*isExpected)() const noexcept,
                   const char* expected, const char* name = nullptr) {
    // Some callers ignore the returned pointer and call this for the type check alone.
    const Json* value = present(object, key);
    if (value && !(value->*isExpected)())
        rejectType(name ? name : key, expected, *value);
    return value;
}

// The fallback stands in only for a missing or null value; an empty string in the document is kept
// as it is.
QString text(const Json& object, const char* key, const QString& fallback = {}) {
    const Json* value = present(object, key);
    return value ? jsonScalarText(*value) : fallback;
}

// Keeps a missing key apart from an empty text, which text() with its default fallback cannot do.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json* value = present(object, key);
    return value ? std::optional<QString>(jsonScalarText(*value)) : std::nullopt;
}

QString trimmedText(const Json& object, const char* key) {
    return text(object, key).trimmed();
}

// On by default: only a literal false turns the flag off. Missing, null and values of other types,
// such as 0 or "false", count as true.
bool notFalseFlag(const Json& object, const char* key) {
    const Json* value = present(object, key);
    return !(value && value->is_boolean() && !value->get<bool>());
}

// Off by default, the opposite of notFalseFlag: only a literal true counts, not 1 or "true".
bool trueFlag(const Json& object, const char* key) {
    const Json* value = present(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A number cut to an integer (a fraction is dropped), held within int's range.
int truncatedNumber(const Json& object, const char* key, int fallback) {
    const Json* value = strict(object, key, &Json::is_number, "a number");
    if (!value)
        return fallback;
    // Unsigned values are tested first because is_number_integer() is true for them too. Read as
    // signed, 18446744073709551615 would become -1 instead of being held at INT_MAX.
    if (value->is_number_unsigned())
        return int(std::min<std::uint64_t>(value->get<std::uint64_t>(), INT_MAX));
    if (value->is_number_integer())
        return int(std::clamp<std::int64_t>(value->get<std::int64_t>(), INT_MIN, INT_MAX));
    // The clamp is done in double, before the cast, since converting a double outside int's range
    // is undefined. 443.9 gives 443 and 1e12 gives INT_MAX.
    return int(std::clamp(std::trunc(value->get<double>()), double(INT_MIN), double(INT_MAX)));
}

// Each element as text; a null element reads as "null".
QStringList elementTexts(const Json& list) {
    QStringList texts;
    for (const Json& element : list)
        texts.append(jsonScalarText(element));
    return texts;
}

// Each element as trimmed text; null and empty results are dropped.
QStringList strs(const Json& object, const char* key) {
    QStringList texts;
    for (const Json& element : listOrEmpty(object, key)) {
        // Null is handled before the conversion, or it would be kept as the word "null".
        const QString value = element.is_null() ? QString() : jsonScalarText(element).trimmed();
        if (!value.isEmpty())
            texts.append(value);
    }
    return texts;
}

// An element may be an object or a plain value. A plain value takes the default preset and no
// group, so fallbackGroups later files it under "custom".
std::vector<GroupedDomainEntry> domains(const Json& object, const char* key, const QString& defaultPreset) {
    std::vector<GroupedDomainEntry> entries;
    for (const Json& element : listOrEmpty(object, key)) {
        if (element.is_object()) {
            const QString domain = trimmedText(element, "domain");
            if (!domain.isEmpty())
                entries.push_back({domain, text(element, "preset", defaultPreset),
                                   optionalText(element, "groupKey"), optionalText(element, "groupLabel")});
        } else if (!element.is_null()) {
            const QString domain = jsonScalarText(element).trimmed();
            if (!domain.isEmpty())
                entries.push_back({domain, defaultPreset, std::nullopt, std::nullopt});
        }
    }
    return entries;
}

std::vector<DomainGroup> groups(const Json& object, const char* key, const QString& basket) {
    std::vector<DomainGroup> result;
    // Domains in the "never" basket go direct unless they name another preset; those in other
    // baskets count as custom.
    const QString defaultPreset =
        basket == QLatin1String("never") ? QStringLiteral("direct") : QStringLiteral("custom");
    for (const Json& element : listOrEmpty(object, key)) {
        if (!element.is_object())
            continue;
        DomainGroup group;
        group.id = trimmedText(element, "id");
        group.label = trimmedText(element, "label");
        for (const Json& item : listOrEmpty(element, "domains")) {
            if (!item.is_object())
                continue;
            const QString domain = trimmedText(item, "domain");
            if (!domain.isEmpty())
                group.domains.push_back(
                    {domain, text(item, "preset", defaultPreset), notFalseFlag(item, "enabled")});
        }
        // A group whose domains were all skipped is dropped here, before its "sort" is read, so a
        // wrong type there cannot reject the document for a group that is not kept.
        if (group.domains.empty())
            continue;
        // The id is made before the label gets its default, so it never depends on the display
        // text. In the "never" basket, label "Video" gives "never_Video" and an empty label gives
        // "never_".
        if (group.id.isEmpty())
            group.id = basket + QLatin1Char('_') + group.label;
        if (group.label.isEmpty())
            group.label = texts::model::ungroupedLabel;
        group.enabled = notFalseFlag(element, "enabled");
        // The one strict key in a group: a "sort" that is present but not a number throws,
        // although the rest of the group is read tolerantly.
        group.sort = truncatedNumber(element, "sort", 0);
        group.collapsedByDefault = notFalseFlag(element, "collapsedByDefault");
        result.push_back(std::move(group));
    }
    return result;
}

// Groups made from a flat list, one per group key in order of first appearance.
std::vector<DomainGroup> fallbackGroups(const std::vector<GroupedDomainEntry>& entries,
                                        const QString& basket) {
    std::vector<DomainGroup> result;
    // Runs parallel to result: keys[i] is the key of result[i], so both must grow together.
    std::vector<QString> keys;
    for (const GroupedDomainEntry& entry : entries) {
        const QString trimmedKey = entry.groupKey.value_or(QString()).trimmed();
        const QString key = trimmedKey.isEmpty() ? QStringLiteral("custom") : trimmedKey;
        const auto found = std::find(keys.begin(), keys.end(), key);
        DomainGroup* group = nullptr;
        if (found == keys.end()) {
            keys.push_back(key);
            // Only the first entry of a key sets the group's label; labels on later entries with
            // that key are ignored.
            const QString label = entry.groupLabel.value_or(QString()).trimmed();
            DomainGroup fresh;
            fresh.id = QStringLiteral("legacy:%1:%2").arg(basket, key);
            fresh.label = label.isEmpty() ? key : label;
            result.push_back(std::move(fresh));
            // The pointer is taken after push_back, which may move the groups to new storage, and
            // is not kept past this round of the loop.
            group = &result.back();
        } else {
            group = &result[std::size_t(found - keys.begin())];
        }
        // In the "always" basket, entries keyed "tv", none and " tv " give two groups:
        // "legacy:always:tv" with two domains and "legacy:always:custom" with one.
        group->domains.push_back({entry.domain, entry.preset, true});
    }
    return result;
}

// The defaults are written into a copy because fromJson would otherwise leave a missing id empty
// and title the server "server".
KivEndpoint singleEndpoint(const Json& endpoint) {
    Json copy = endpoint;
    copy["id"] = text(endpoint, "id", QStringLiteral("default")).toStdString();
    copy["title"] = text(endpoint, "title", QStringLiteral("Default")).toStdString();
    return KivEndpoint::fromJson(copy);
}

} // namespace

KivEndpoint KivEndpoint::fromJson(const Json& object) {
    KivEndpoint endpoint;
    endpoint.id = text(object, "id");
    // The title falls back to the id, and to "server" when the id is missing too.
    endpoint.title = text(object, "title", text(object, "id", QStringLiteral("server")));
    endpoint.host = text(object, "host");
    endpoint.port = truncatedNumber(object, "port", 443);
    endpoint.uuid = text(object, "uuid");
    endpoint.publicKey = text(object, "publicKey");
    endpoint.shortId = text(object, "shortId");
    endpoint.sni = text(object, "sni");
    endpoint.flow = text(object, "flow");
    endpoint.advanced = trueFlag(object, "advanced");
    return endpoint;
}

AndroidPackageSeed AndroidPackageSeed::fromJson(const Json& object) {
    AndroidPackageSeed seed;
    // Either spelling of the key is read, "package" first; toJson writes only "package".
    seed.package = text(object, "package", text(object, "packageName"));
    seed.label = text(object, "label", text(object, "package"));
    seed.groupKey = optionalText(object, "groupKey");
    seed.groupLabel = optionalText(object, "groupLabel");
    return seed;
}

Json AndroidPackageSeed::toJson() const {
    Json object = {{"package", package.toStdString()}, {"label", label.toStdString()}};
    // Absent group fields are left out rather than written as null or empty, so reading the result
    // back gives absent fields again.
    if (groupKey)
        object["groupKey"] = groupKey->toStdString();
    if (groupLabel)
        object["groupLabel"] = groupLabel->toStdString();
    return object;
}

KivClientDefaults KivClientDefaults::fromJson(const Json& object) {
    const std::vector<GroupedDomainEntry> alwaysEntries =
        domains(object, "alwaysDomains", QStringLiteral("custom"));
    const std::vector<GroupedDomainEntry> neverEntries =
        domains(object, "neverDomains", QStringLiteral("direct"));
    KivClientDefaults defaults;
    defaults.alwaysDomainGroups = groups(object, "alwaysDomainGroups", QStringLiteral("always"));
    defaults.neverDomainGroups = groups(object, "neverDomainGroups", QStringLiteral("never"));
    // Each basket falls back separately, so ready groups for one can stand beside groups built
    // from a flat list for the other. The test is on parsed groups: a list whose groups were all
    // dropped also falls back.
    if (defaults.alwaysDomainGroups.empty())
        defaults.alwaysDomainGroups = fallbackGroups(alwaysEntries, QStringLiteral("always"));
    if (defaults.neverDomainGroups.empty())
        defaults.neverDomainGroups = fallbackGroups(neverEntries, QStringLiteral("never"));
    // "alwaysPackages" and "neverPackages" name phone applications; nothing of them applies here.
    defaults.presets = strs(object, "presets");
    return defaults;
}

KivProfile KivProfile::fromJson(const Json& object) {
    if (!object.is_object())
        throw ProfileTypeError(QStringLiteral("profile document must be an object, found %1")
                                   .arg(object.type_name())
                                   .toStdString());
    // Stands in for a missing "key" or "routing", so the lookups below find nothing instead of
    // needing a null check each.
    static const Json emptyObject = Json::object();
    const Json* key = strict(object, "key", &Json::is_object, "an object");
    const Json* routing = strict(object, "routing", &Json::is_object, "an object");
    const Json& keyObject = key ? *key : emptyObject;
    const Json& routingObject = routing ? *routing : emptyObject;

    KivProfile profile;
    if (const Json* list = strict(object, "endpoints", &Json::is_array, "a list"))
        for (const Json& element : *list) {
            if (element.is_object())
                profile.endpoints.push_back(KivEndpoint::fromJson(element));
            else
                qCInfo(lcModel) << "profile: an endpoint that is not an object was skipped";
        }
    // The single "endpoint" is looked at, and its type checked, only when the list gave no server.
    // An empty object there adds none.
    if (profile.endpoints.empty()) {
        const Json* endpoint = strict(object, "endpoint", &Json::is_object, "an object");
        if (endpoint && !endpoint->empty())
            profile.endpoints.push_back(singleEndpoint(*endpoint));
    }

    if (const Json* list = strict(routingObject, "entries", &Json::is_array, "a list", "routing.entries")) {
        for (const Json& element : *list) {
            if (!element.is_object())
                continue;
            const QString domain = trimmedText(element, "domain");
            if (!domain.isEmpty())
                profile.entries.push_back({domain, text(element, "preset", QStringLiteral("custom"))});
        }
    }
    // Entries take priority: when there are any, domains and presets are derived from them, and
    // the separate "domains" and "presets" lists are neither read nor type-checked.
    if (!profile.entries.empty()) {
        OrderedStringSet presets;
        for (const RouteEntry& entry : profile.entries) {
            profile.domains.append(entry.domain);
            presets.insert(entry.preset);
        }
        profile.presets = presets.values();
    } else {
        if (const Json* list = strict(routingObject, "domains", &Json::is_array, "a list", "routing.domains"))
            profile.domains = elementTexts(*list);
        if (const Json* list = strict(routingObject, "presets", &Json::is_array, "a list", "routing.presets"))
            profile.presets = elementTexts(*list);
    }

    // A value of another type is ignored here, but a strict key nested inside, a group's "sort",
    // can still reject the whole profile.
    if (const Json* defaults = present(object, "clientDefaults"); defaults && defaults->is_object())
        profile.clientDefaults = KivClientDefaults::fromJson(*defaults);

    // The role and status values are not stored; these two calls only reject a document where they
    // are not strings.
    strict(object, "role", &Json::is_string, "a string");
    strict(keyObject, "status", &Json::is_string, "a string", "key.status");
    if (const Json* code = strict(keyObject, "code", &Json::is_string, "a string", "key.code"))
        profile.code = jsonScalarText(*code);
    if (const Json* label = strict(keyObject, "label", &Json::is_string, "a string", "key.label"))
        profile.label = jsonScalarText(*label);
    return profile;
}

// Can be empty when every server is advanced, whereas primary() then still returns one.
std::vector<KivEndpoint> KivProfile::normalEndpoints() const {
    std::vector<KivEndpoint> normal;
    std::copy_if(endpoints.begin(), endpoints.end(), std::back_inserter(normal),
                 [](const KivEndpoint& endpoint) { return !endpoint.advanced; });
    return normal;
}

// The document's order is the order of preference: the first server not marked advanced, or the
// very first when all are advanced. Throws when there are none.
KivEndpoint KivProfile::primary() const {
    if (endpoints.empty())
        throw std::runtime_error(texts::model::noServers.toStdString());
    const auto normal = std::find_if(endpoints.begin(), endpoints.end(),
                                     [](const KivEndpoint& endpoint) { return !endpoint.advanced; });
    return normal != endpoints.end() ? *normal : endpoints.front();
}

KivEndpoint KivProfile::endpointById(const std::optional<QString>& id, bool allowAdvanced) const {
    if (!id)
        return primary();
    const auto found = std::find_if(endpoints.begin(), endpoints.end(),
                                    [&](const KivEndpoint& endpoint) { return endpoint.id == *id; });
    // An unknown id, or an advanced server that is not allowed, falls back quietly to primary().
    // That may itself be advanced when no other kind exists, and it throws on an empty list.
    if (found == endpoints.end() || (found->advanced && !allowAdvanced))
        return primary();
    return *found;
}

QStringList KivProfile::activeDomains(const OrderedStringSet& presets,
                                      const QStringList& extraDomains) const {
    std::set<QString> active; // QString's ordering is by UTF-16 code units
    for (const RouteEntry& entry : entries)
        if (presets.contains(entry.preset))
            active.insert(entry.domain);
    // Without entries nothing ties a domain to a preset, so choosing any preset at all activates
    // the whole list.
    if (entries.empty() && !presets.isEmpty())
        active.insert(domains.begin(), domains.end());
    for (const QString& extra : extraDomains)
        if (const std::optional<QString> domain = normalizeDomainInput(extra))
            active.insert(*domain);
    // The set has already sorted the domains and removed repeats, so the result does not depend on
    // the order of entries or extras.
    return QStringList(active.begin(), active.end());
}
