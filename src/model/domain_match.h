#pragma once

#include "core/ordered_set.h"

#include <QString>
#include <QStringList>

#include <algorithm>

// True when domain is name itself or a subdomain of it.
inline bool isSameOrSubdomain(const QString& domain, const QString& name) {
    return domain == name || (domain.size() > name.size() && domain.endsWith(name) &&
                              domain[domain.size() - name.size() - 1] == '.');
}

// Whether a service's route set is meant: its preset is chosen, or an entry of the list mentions the
// service by name or is one of its domains or their subdomains (any letter case).
inline bool serviceRoutesNeeded(const QStringList& list, const OrderedStringSet& presets,
                                const QString& service, const QStringList& serviceDomains) {
    if (presets.contains(service))
        return true;
    return std::any_of(list.begin(), list.end(), [&](const QString& entry) {
        const QString domain = entry.toLower();
        return domain.contains(service) ||
               std::any_of(serviceDomains.begin(), serviceDomains.end(),
                           [&](const QString& name) { return isSameOrSubdomain(domain, name); });
    });
}
