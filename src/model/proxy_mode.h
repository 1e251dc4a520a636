#pragma once

#include <QString>

// The routing mode. whitelist: only the always side goes through the VPN (the default);
// blacklist: everything goes through the VPN except the never side.
enum class ProxyMode { Whitelist, Blacklist };

inline QString proxyModeName(ProxyMode mode) {
    return mode == ProxyMode::Blacklist ? QStringLiteral("blacklist") : QStringLiteral("whitelist");
}
