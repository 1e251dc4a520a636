#pragma once

#include "model/kiv_profile.h"

#include <QString>

#include <optional>

// The server to offer when a start hangs: the first normal server of the profile, in profile order, other
// than the selected one; none when the profile has fewer than two normal servers.
std::optional<KivEndpoint> alternateEndpoint(const KivProfile& profile,
                                             const std::optional<QString>& selectedEndpointId);
