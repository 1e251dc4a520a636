/*
 * Reads and writes stored domain groups as JSON, and works out from the mode, the presets and the
 * groups which presets and domains a connection gets. Groups take precedence over the plain preset
 * sets as soon as a side has one, even when it is disabled. The functions in RoutingRules read the
 * state through these effective sets; carryOverPresets is the one that changes it.
 */
#include "model/routing_state.h"

#include "core/json_text.h"
#include "model/discord_routes.h"
#include "model/domain_normalize.h"
#include "model/kiv_profile.h"
#include "model/model_texts.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

// The text of a key, or the fallback when it is missing or null.
QString textOf(const Json& object, const char* key, const QString& fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return jsonScalarText(*it);
}

// Only a real JSON false counts. A missing key, null, 0 or the text "false" does not, so an item
// or group without "enabled" reads as enabled.
bool isJsonFalse(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && !it->get<bool>();
}

// The mirror case: a missing or mistyped "collapsed" leaves the group open.
bool isJsonTrue(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// QSet iterates in no fixed order, so sorting is what gives equal sets equal lists.
QStringList sortedDomainSet(const QSet<QString>& domains) {
    QStringList list(domains.begin(), domains.end());
    std::sort(list.begin(), list.end()); // QString orders by UTF-16 code units
    return list;
}

} // namespace

Json RoutingDomainItem::toJson() const {
    return Json{{"domain", domain.toStdString()}, {"preset", preset.toStdString()}, {"enabled", enabled}};
}

RoutingDomainItem RoutingDomainItem::fromJson(const Json& object) {
    return {textOf(object, "domain", QString()), textOf(object, "preset", QStringLiteral("custom")),
            !isJsonFalse(object, "enabled")};
}

Json RoutingDomainGroup::toJson() const {
    // Starts as an explicit array because a default Json is null: a group without items is written
    // as [].
    Json items = Json::array();
    for (const RoutingDomainItem& item : domains)
        items.push_back(item.toJson());
    return Json{{"id", id.toStdString()}, {"label", label.toStdString()},
                {"enabled", enabled},     {"collapsed", collapsed},
                {"sort", sort},           {"domains", std::move(items)}};
}

RoutingDomainGroup RoutingDomainGroup::fromJson(const Json& object) {
    RoutingDomainGroup group;
    group.id = textOf(object, "id", QString());
    group.label = textOf(object, "label", texts::model::ungroupedLabel);
    group.enabled = !isJsonFalse(object, "enabled");
    group.collapsed = isJsonTrue(object, "collapsed");

    const auto sort = object.find("sort");
    if (sort != object.end() && !sort->is_null()) {
        if (!sort->is_number())
            throw RoutingGroupReadError("group \"sort\" is not a number");
        // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamp comes before
        // the cast because converting an out-of-range double to int is undefined; 3000000000
        // becomes 2147483647.
        const double value = sort->is_number_float() ? std::trunc(sort->get<double>()) : sort->get<double>();
        group.sort = int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
    }

    const auto items = object.find("domains");
    if (items != object.end() && !items->is_null()) {
        if (!items->is_array())
            throw RoutingGroupReadError("group \"domains\" is not a list");
        // Elements that are not objects are skipped, whereas a "domains" value that is not a list
        // rejects the whole group.
        for (const Json& element : *items)
            if (element.is_object())
                group.domains.push_back(RoutingDomainItem::fromJson(element));
    }
    return group;
}

OrderedStringSet RoutingState::effectiveGroupPresets(bool always) const {
    OrderedStringSet presets;
    for (const RoutingDomainGroup& group : groups(always)) {
        if (!group.enabled)
            continue;
        for (const RoutingDomainItem& item : group.domains) {
            // Trimmed before the test and the insert, so a preset of blanks is ignored and " a "
            // counts as "a".
            const QString preset = item.preset.trimmed();
            if (item.enabled && !preset.isEmpty())
                presets.insert(preset);
        }
    }
    return presets;
}

// The never side wins over the always side. With always groups {a, b} and never groups {b} the
// result is {a}; the plain sets are then not consulted.
OrderedStringSet RoutingState::effectiveAlwaysPresets() const {
    if (hasGroupedAlwaysDomains())
        return effectiveGroupPresets(true).minus(effectiveGroupPresets(false));
    return alwaysPresets.minus(neverPresets);
}

// The fallback depends on groups existing, not on their being enabled: with every never group
// switched off the result is empty, not neverPresets.
OrderedStringSet RoutingState::effectiveNeverPresets() const {
    if (hasGroupedNeverDomains())
        return effectiveGroupPresets(false);
    return neverPresets;
}

// Input that normalizeDomainInput rejects is dropped, and spellings that normalise to the same
// domain collapse into one entry.
QStringList RoutingState::effectiveGroupDomains(bool always) const {
    QSet<QString> domains;
    for (const RoutingDomainGroup& group : groups(always)) {
        if (!group.enabled)
            continue;
        for (const RoutingDomainItem& item : group.domains)
            if (item.enabled)
                if (const auto domain = normalizeDomainInput(item.domain))
                    domains.insert(*domain);
    }
    return sortedDomainSet(domains);
}

QStringList RoutingState::proxyDomains(const KivProfile& profile) const {
    const auto without = [](const QStringList& list, const QStringList& removed) {
        // Matches whole names exactly: removing b.com leaves x.b.com in place. The order of the
        // list is kept, so a sorted input stays sorted.
        const QSet<QString> drop(removed.begin(), removed.end());
        QStringList rest;
        for (const QString& domain : list)
            if (!drop.contains(domain))
                rest.append(domain);
        return rest;
    };

    // One group on either side is enough to leave the profile's domains out. With always a.com and
    // b.com and never b.com, whitelist mode gives a.com and blacklist mode gives b.com.
    if (hasGroupedAlwaysDomains() || hasGroupedNeverDomains()) {
        if (mode == ProxyMode::Blacklist)
            return effectiveGroupDomains(false);
        return without(effectiveGroupDomains(true), effectiveGroupDomains(false));
    }
    // Reached only when neither side has groups, so the group lists passed here are empty and the
    // presets come from the plain sets.
    QStringList never = profile.activeDomains(effectiveNeverPresets(), effectiveGroupDomains(false));
    if (mode == ProxyMode::Blacklist)
        return never;
    const QStringList always = profile.activeDomains(effectiveAlwaysPresets(), effectiveGroupDomains(true));
    return without(always, never);
}

namespace RoutingRules {

OrderedStringSet routingPresetsForConfig(const RoutingState& state) {
    return state.mode == ProxyMode::Blacklist ? state.effectiveNeverPresets()
                                              : state.effectiveAlwaysPresets();
}

QStringList routeDomains(const RoutingState& state, const KivProfile& profile) {
    return state.proxyDomains(profile);
}

bool hasWhitelistTraffic(const RoutingState& state, const KivProfile& profile) {
    if (state.mode == ProxyMode::Blacklist)
        return true;
    if (!routeDomains(state, profile).isEmpty())
        return true;
    // The domain list is known to be empty at this point, so only the presets can still ask for
    // these routes.
    return DiscordRoutes::neededFor({}, state.effectiveAlwaysPresets());
}

// With old presets [a, b], new presets [b, c] and a chosen, always becomes {c}: a is gone, b was
// offered before and stays off, c is new. An empty old list makes every preset count as new.
void carryOverPresets(RoutingState& state, const QStringList& oldProfilePresets,
                      const QStringList& newProfilePresets) {
    const QSet<QString> offeredBefore(oldProfilePresets.begin(), oldProfilePresets.end());
    OrderedStringSet always;
    for (const QString& preset : newProfilePresets)
        if (state.alwaysPresets.contains(preset))
            always.insert(preset);
    for (const QString& preset : newProfilePresets)
        if (!offeredBefore.contains(preset))
            always.insert(preset);

    OrderedStringSet never;
    for (const QString& preset : newProfilePresets)
        if (state.neverPresets.contains(preset))
            never.insert(preset);

    // Assigned only after the loops, which read the previous sets.
    state.alwaysPresets = always;
    state.neverPresets = never;
}

} // namespace RoutingRules
