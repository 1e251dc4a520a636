#pragma once

#include <QObject>
#include <QString>

namespace Routing {
Q_NAMESPACE

// The routing mode. Whitelist: only the always side goes through the VPN (the default);
// Blacklist: everything goes through the VPN except the never side.
enum class Mode { Whitelist, Blacklist };
Q_ENUM_NS(Mode)

} // namespace Routing

using ProxyMode = Routing::Mode;

inline QString proxyModeName(ProxyMode mode) {
    return mode == ProxyMode::Blacklist ? QStringLiteral("blacklist") : QStringLiteral("whitelist");
}
