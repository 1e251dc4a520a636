#pragma once

#include "core/ordered_set.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// A strictly typed key of the profile document holds a value of another type. The whole document is
// rejected; the message names the key.
class ProfileTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One server of a profile.
struct KivEndpoint {
    QString id;
    QString title;
    QString host;
    int port = 443;
    QString uuid;
    QString publicKey;
    QString shortId;
    QString sni;
    QString flow;
    bool advanced = false;

    static KivEndpoint fromJson(const nlohmann::ordered_json& object);
};

struct RouteEntry {
    QString domain;
    QString preset;
};

struct GroupedDomainItem {
    QString domain;
    QString preset;
    bool enabled = true;
};

// Transient: one element of a flat domain list, used to build fallback groups.
struct GroupedDomainEntry {
    QString domain;
    QString preset;
    std::optional<QString> groupKey;
    std::optional<QString> groupLabel;
};

// A server-side named group of domains.
struct DomainGroup {
    QString id;
    QString label;
    bool enabled = true;
    int sort = 0;
    bool collapsedByDefault = true;
    std::vector<GroupedDomainItem> domains;
};

// An Android application suggested by the service; read and discarded by this client.
struct AndroidPackageSeed {
    QString package;
    QString label;
    std::optional<QString> groupKey;
    std::optional<QString> groupLabel;

    static AndroidPackageSeed fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;
};

struct KivClientDefaults {
    QStringList presets;
    std::vector<DomainGroup> alwaysDomainGroups;
    std::vector<DomainGroup> neverDomainGroups;

    static KivClientDefaults fromJson(const nlohmann::ordered_json& object);
};

// The profile of one key, as the service sends it for "/api/profile".
struct KivProfile {
    QString code;
    std::optional<QString> label;
    std::vector<KivEndpoint> endpoints;
    QStringList domains;
    QStringList presets;
    std::vector<RouteEntry> entries;
    std::optional<KivClientDefaults> clientDefaults;

    // Throws ProfileTypeError when a strictly typed key holds a value of another type.
    static KivProfile fromJson(const nlohmann::ordered_json& object);

    std::vector<KivEndpoint> normalEndpoints() const;
    // Throws std::runtime_error when the profile has no endpoint.
    KivEndpoint primary() const;
    KivEndpoint endpointById(const std::optional<QString>& id, bool allowAdvanced = true) const;
    // Sorted by UTF-16 code units.
    QStringList activeDomains(const OrderedStringSet& presets, const QStringList& extraDomains) const;
};
