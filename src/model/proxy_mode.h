#pragma once

#include <QString>

// The routing mode. whitelist: only the always side goes through the VPN (the default);
// blacklist: everything goes through the VPN except the never side.
enum class ProxyMode { whitelist, blacklist };

inline QString proxyModeName(ProxyMode mode) {
    return mode == ProxyMode::blacklist ? QStringLiteral("blacklist") : QStringLiteral("whitelist");
}
