#pragma once

#include "model/kiv_profile.h"
#include "model/routing_state.h"

#include <QString>

#include <optional>
#include <vector>

class PreferenceStore;

// Keeps the routing state and the selected server across restarts in the preference store, seeds the
// first state from the service's client defaults and upgrades the settings of older versions once.
// A stored value of another type than expected reads as absent.
class RoutingPrefs {
public:
    static RoutingState load(PreferenceStore& store, const std::optional<KivProfile>& profile);
    static void save(PreferenceStore& store, const RoutingState& state);
    // A new state with the server's presets and groups, saved; the given state is not changed.
    static RoutingState restoreAlwaysPresetsFromServer(PreferenceStore& store, const KivProfile& profile,
                                                       const RoutingState& state);
    static void saveSelectedEndpointId(PreferenceStore& store, const QString& id);
    static std::optional<QString> loadSelectedEndpointId(PreferenceStore& store);

    static void saveGroupsToPrefs(PreferenceStore& store, const QString& key,
                                   const std::vector<RoutingDomainGroup>& groups);
    // Unreadable stored groups read as none; the stored text is left as it is.
    static std::vector<RoutingDomainGroup> loadGroupsFromPrefs(PreferenceStore& store, const QString& key);
    static std::vector<RoutingDomainGroup> groupsFromProfile(const std::vector<DomainGroup>& groups);
    static void migrateIfNeeded(PreferenceStore& store, const std::optional<KivProfile>& profile);

private:
    static RoutingState loadAndSeed(PreferenceStore& store, const std::optional<KivProfile>& profile);
};
