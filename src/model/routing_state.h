#pragma once

#include "core/ordered_set.h"
#include "model/proxy_mode.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

struct KivProfile;

// A stored group or item that cannot be read (a "sort" that is not a number, "domains" not a list).
class RoutingGroupReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RoutingDomainItem {
    QString domain; // as typed; the rules normalise it when they read it
    QString preset;
    bool enabled = true;

    nlohmann::ordered_json toJson() const;
    static RoutingDomainItem fromJson(const nlohmann::ordered_json& object);
    friend bool operator==(const RoutingDomainItem&, const RoutingDomainItem&) = default;
};

// One of the user's domain groups on the always or the never side.
struct RoutingDomainGroup {
    QString id;
    QString label;
    bool enabled = true;
    bool collapsed = false;
    int sort = 0;
    std::vector<RoutingDomainItem> domains;

    nlohmann::ordered_json toJson() const;
    // Throws RoutingGroupReadError.
    static RoutingDomainGroup fromJson(const nlohmann::ordered_json& object);
    friend bool operator==(const RoutingDomainGroup&, const RoutingDomainGroup&) = default;
};

// The user's choice of what goes through the VPN. The always side is what goes through it in whitelist
// mode, the never side what bypasses it in blacklist mode. A plain value: copies are deep.
struct RoutingState {
    ProxyMode mode = ProxyMode::Whitelist;
    OrderedStringSet alwaysPresets;
    OrderedStringSet neverPresets;
    QStringList alwaysDomains; // kept for the record; no rule reads it
    QStringList neverDomains;
    std::vector<RoutingDomainGroup> alwaysDomainGroups;
    std::vector<RoutingDomainGroup> neverDomainGroups;

    RoutingState copy() const { return *this; }

    bool hasGroupedAlwaysDomains() const { return !alwaysDomainGroups.empty(); }
    bool hasGroupedNeverDomains() const { return !neverDomainGroups.empty(); }

    OrderedStringSet effectiveGroupPresets(bool always) const;
    OrderedStringSet effectiveAlwaysPresets() const;
    OrderedStringSet effectiveNeverPresets() const;
    // Normalised domains of the enabled items of the enabled groups of one side, sorted.
    QStringList effectiveGroupDomains(bool always) const;
    // The domain list a connection hands to the engine configuration with the mode.
    QStringList proxyDomains(const KivProfile& profile) const;

    const std::vector<RoutingDomainGroup>& groups(bool always) const {
        return always ? alwaysDomainGroups : neverDomainGroups;
    }

    friend bool operator==(const RoutingState&, const RoutingState&) = default;
};

// The routing rules the connection controller applies with its current state.
namespace RoutingRules {
// The preset set a connection's configuration uses: the never side's in blacklist mode, else the always
// side's.
OrderedStringSet routingPresetsForConfig(const RoutingState& state);
QStringList routeDomains(const RoutingState& state, const KivProfile& profile);
// False when, in whitelist mode, nothing at all would go through the tunnel.
bool hasWhitelistTraffic(const RoutingState& state, const KivProfile& profile);
// Carries the preset choices over to a freshly fetched profile: presets the service newly offers start
// switched on, presets it dropped are forgotten, the user's choices for the others stay.
void carryOverPresets(RoutingState& state, const QStringList& oldProfilePresets,
                      const QStringList& newProfilePresets);
} // namespace RoutingRules
