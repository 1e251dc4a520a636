/*
 * Finds another server by comparing ids with the one the current selection resolves to.
 */
#include "app/failover.h"

std::optional<KivEndpoint> alternateEndpoint(const KivProfile& profile,
                                             const std::optional<QString>& selectedEndpointId) {
    const std::vector<KivEndpoint> normal = profile.normalEndpoints();
    if (normal.size() < 2)
        return std::nullopt;
    // The comparison uses the id of the resolved server, not the raw optional, which may be null.
    const QString selected = profile.endpointById(selectedEndpointId, false).id;
    for (const KivEndpoint& endpoint : normal)
        if (endpoint.id != selected)
            return endpoint;
    return std::nullopt;
}
