#pragma once

#include "service/kiv_api.h"

#include <functional>

namespace cli {

// Runs call with a client of the service at KIV_SERVICE_URL (or the build setting). A refused service URL
// exits BadInput with its message; a failure of the call exits Negative with the failure's text;
// otherwise Success.
int callService(const std::function<void(const KivApi& api)>& call);

} // namespace cli
