/*
 * Translates between the routing state in memory and the keys of the preference store. Loading
 * first upgrades old settings, then reads the presets and groups, and fills what is still absent
 * from the server's profile, all inside one batch. The groups are the source of the domain lists,
 * which are derived again on each load. Saving writes the whole state in one batch, and restoring
 * the server's choice builds a changed copy and saves it the same way.
 */
#include "engine/routing_prefs.h"

#include "core/json_reader.h"
#include "core/json_text.h"
#include "model/domain_normalize.h"
#include "platform/preference_store.h"
#include "engine/engine_texts.h"

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// These strings name values already stored on users' machines: changing one makes the stored value
// read as absent.
const QString kMode = QStringLiteral("routing_proxy_mode");
const QString kAlwaysPresets = QStringLiteral("routing_always_presets");
const QString kNeverPresets = QStringLiteral("routing_never_presets");
const QString kAlwaysGroups = QStringLiteral("routing_always_domain_groups_v1");
const QString kNeverGroups = QStringLiteral("routing_never_domain_groups_v1");
const QString kAlwaysDomains = QStringLiteral("routing_always_domains");
const QString kNeverDomains = QStringLiteral("routing_never_domains");
const QString kSelectedEndpoint = QStringLiteral("selected_endpoint_id");
const QString kMigrated = QStringLiteral("routing_v2_migrated");
const QString kOldEnabledPresets = QStringLiteral("routing_enabled_presets");
const QString kOldExtraDomains = QStringLiteral("routing_extra_domains");
const QString kOldAdvanced = QStringLiteral("ui_advanced");

QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

// Takes the domain of each item, whether or not the item or its group is enabled.
QStringList itemDomains(const std::vector<RoutingDomainGroup>& groups) {
    QStringList domains;
    for (const RoutingDomainGroup& group : groups)
        for (const RoutingDomainItem& item : group.domains)
            domains.append(item.domain);
    return domains;
}

} // namespace

RoutingState RoutingPrefs::load(PreferenceStore& store, const std::optional<KivProfile>& profile) {
    RoutingState state;
    // The migration and the first seeding write several keys: they reach the file together or not at all.
    store.batch([&] { state = loadAndSeed(store, profile); });
    return state;
}

RoutingState RoutingPrefs::loadAndSeed(PreferenceStore& store, const std::optional<KivProfile>& profile) {
    // Has to come first, because it may write the preset and group keys that are read below.
    migrateIfNeeded(store, profile);

    RoutingState state;
    // Only the exact text "blacklist" selects that mode; an absent or unknown value falls back to
    // the whitelist.
    state.mode =
        store.text(kMode) == QLatin1String("blacklist") ? ProxyMode::Blacklist : ProxyMode::Whitelist;
    const std::optional<QStringList> storedAlways = store.textList(kAlwaysPresets);
    state.alwaysPresets = OrderedStringSet::fromList(storedAlways.value_or(QStringList()));
    state.neverPresets = OrderedStringSet::fromList(store.textList(kNeverPresets).value_or(QStringList()));
    // Only an absent list is seeded; a stored empty one is the user's choice and stays empty. This
    // happens, for example, when the first load had no profile: it marked the migration done
    // without storing presets, and a later load with a profile fills them in here. The state keeps
    // the profile's order while the store gets the sorted list.
    if (!storedAlways && profile) {
        state.alwaysPresets = OrderedStringSet::fromList(profile->presets);
        store.setTextList(kAlwaysPresets, sorted(profile->presets));
    }

    state.alwaysDomainGroups = loadGroupsFromPrefs(store, kAlwaysGroups);
    state.neverDomainGroups = loadGroupsFromPrefs(store, kNeverGroups);

    // Defaults are taken only when both sides are empty, so a single group on either side keeps
    // the server's groups out of both. Unreadable stored groups count as empty here too.
    if (state.alwaysDomainGroups.empty() && state.neverDomainGroups.empty() && profile &&
        profile->clientDefaults) {
        state.alwaysDomainGroups = groupsFromProfile(profile->clientDefaults->alwaysDomainGroups);
        state.neverDomainGroups = groupsFromProfile(profile->clientDefaults->neverDomainGroups);
        saveGroupsToPrefs(store, kAlwaysGroups, state.alwaysDomainGroups);
        saveGroupsToPrefs(store, kNeverGroups, state.neverDomainGroups);
        state.alwaysDomains = itemDomains(state.alwaysDomainGroups);
        state.neverDomains = itemDomains(state.neverDomainGroups);
        return state;
    }
    state.alwaysDomains = normalizeDomainList(itemDomains(state.alwaysDomainGroups));
    state.neverDomains = normalizeDomainList(itemDomains(state.neverDomainGroups));
    return state;
}

void RoutingPrefs::save(PreferenceStore& store, const RoutingState& state) {
    // One write: a crash can leave the old routing state or the new one, never half of each.
    store.batch([&] {
        store.setText(kMode, proxyModeName(state.mode));
        store.setTextList(kAlwaysPresets, state.alwaysPresets.sorted());
        store.setTextList(kNeverPresets, state.neverPresets.sorted());
        saveGroupsToPrefs(store, kAlwaysGroups, state.alwaysDomainGroups);
        saveGroupsToPrefs(store, kNeverGroups, state.neverDomainGroups);
        // These flat lists are derived from the groups and are not read back by load, so changing
        // only them in the store has no effect on the next state.
        store.setTextList(kAlwaysDomains, state.effectiveGroupDomains(true));
        store.setTextList(kNeverDomains, state.effectiveGroupDomains(false));
    });
}

// The mode and the never presets are carried over from the given state. Without client defaults
// the groups and domains are carried over as well, and only the always presets change.
RoutingState RoutingPrefs::restoreAlwaysPresetsFromServer(PreferenceStore& store, const KivProfile& profile,
                                                          const RoutingState& state) {
    RoutingState restored = state.copy();
    // An empty preset list in the client defaults counts as none: with defaults [] and profile
    // presets [a, b], the result is [a, b].
    const bool serverPresets = profile.clientDefaults && !profile.clientDefaults->presets.isEmpty();
    restored.alwaysPresets =
        OrderedStringSet::fromList(serverPresets ? profile.clientDefaults->presets : profile.presets);
    if (profile.clientDefaults) {
        restored.alwaysDomainGroups = groupsFromProfile(profile.clientDefaults->alwaysDomainGroups);
        restored.neverDomainGroups = groupsFromProfile(profile.clientDefaults->neverDomainGroups);
        restored.alwaysDomains = restored.effectiveGroupDomains(true);
        restored.neverDomains = restored.effectiveGroupDomains(false);
    }
    save(store, restored);
    return restored;
}

void RoutingPrefs::saveSelectedEndpointId(PreferenceStore& store, const QString& id) {
    store.setText(kSelectedEndpoint, id);
}

std::optional<QString> RoutingPrefs::loadSelectedEndpointId(PreferenceStore& store) {
    return store.text(kSelectedEndpoint);
}

void RoutingPrefs::saveGroupsToPrefs(PreferenceStore& store, const QString& key,
                                     const std::vector<RoutingDomainGroup>& groups) {
    Json list = Json::array();
    for (const RoutingDomainGroup& group : groups)
        list.push_back(group.toJson());
    // Compact, with non-ASCII characters written as themselves.
    store.setText(key, QString::fromStdString(compactJson(list)));
}

std::vector<RoutingDomainGroup> RoutingPrefs::loadGroupsFromPrefs(PreferenceStore& store,
                                                                  const QString& key) {
    // An absent key and an empty text both mean no groups, without a parsing attempt.
    const QString text = store.text(key).value_or(QString());
    if (text.isEmpty())
        return {};
    try {
        const Json list = readJson(text.toStdString());
        if (!list.is_array())
            return {};
        std::vector<RoutingDomainGroup> groups;
        // Elements that are not objects are skipped and the rest are kept, whereas an exception
        // while reading a group discards the ones already collected.
        for (const Json& element : list)
            if (element.is_object())
                groups.push_back(RoutingDomainGroup::fromJson(element));
        return groups;
    } catch (const std::exception&) {
        // One unreadable group empties the whole side.
        return {};
    }
}

std::vector<RoutingDomainGroup> RoutingPrefs::groupsFromProfile(const std::vector<DomainGroup>& groups) {
    std::vector<RoutingDomainGroup> converted;
    for (const DomainGroup& group : groups) {
        RoutingDomainGroup user{group.id,   group.label, group.enabled, group.collapsedByDefault,
                                group.sort, {}};
        for (const GroupedDomainItem& item : group.domains)
            user.domains.push_back({item.domain, item.preset, item.enabled});
        converted.push_back(std::move(user));
    }
    // Groups of equal rank keep the profile's order: ranks 10, 5, 10 come out as the second group,
    // then the first, then the third.
    std::stable_sort(
        converted.begin(), converted.end(),
        [](const RoutingDomainGroup& a, const RoutingDomainGroup& b) { return a.sort < b.sort; });
    return converted;
}

// Carries the old preset and domain lists over to the current keys, at most once per store as long
// as the flag stays. An absent flag or a stored false lets it run.
void RoutingPrefs::migrateIfNeeded(PreferenceStore& store, const std::optional<KivProfile>& profile) {
    const std::optional<bool> migrated = store.boolean(kMigrated);
    // A flag of another type was still written by a version that had migrated (older ones wrote none):
    // migrating again would replace the user's presets and groups.
    if (migrated == true || (!migrated && store.contains(kMigrated)))
        return;
    const std::optional<QStringList> enabledPresets = store.textList(kOldEnabledPresets);
    const std::optional<QStringList> extraDomains = store.textList(kOldExtraDomains);

    // The user's old choice wins over the profile, even when it is an empty list. With neither at
    // hand the key stays unwritten, which lets loadAndSeed seed it later.
    if (enabledPresets)
        store.setTextList(kAlwaysPresets, *enabledPresets);
    else if (profile)
        store.setTextList(kAlwaysPresets, sorted(profile->presets));

    if (extraDomains && !extraDomains->isEmpty()) {
        // The old flat list becomes one enabled, collapsed group. Once stored, it makes the always
        // side non-empty, so loadAndSeed will not add the server's default groups.
        RoutingDomainGroup custom{
            QStringLiteral("legacy:always:custom"), texts::engine::customGroupLabel, true, true, 999, {}};
        for (const QString& domain : normalizeDomainList(*extraDomains))
            custom.domains.push_back({domain, QStringLiteral("custom"), true});
        saveGroupsToPrefs(store, kAlwaysGroups, {custom});
    }
    store.remove(kOldAdvanced);
    // The old preset and domain lists stay in the store; this flag is what keeps them from being
    // applied again over later changes.
    store.setBool(kMigrated, true);
}
