#pragma once

#include "api/kiv_profile.h"
#include "core/ordered_set.h"
#include "vpn/proxy_mode.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns one server, the routing mode and the domain list into the engine's configuration document.
class SingboxConfigBuilder {
public:
    // serviceHost: the host of the service base URL, always routed outside the tunnel.
    // controlSecret: the control API's secret; empty leaves the "secret" key out.
    static nlohmann::ordered_json build(const QStringList& domains, const KivEndpoint& endpoint, ProxyMode mode,
                                        const OrderedStringSet& presets, bool tunDnsModeSupported,
                                        const QString& serviceHost, const QString& controlSecret = {});

    // The document as the engine's file holds it: 2-space indentation, one key or element per line,
    // "[]" for empty lists, UTF-8.
    static QByteArray serialize(const nlohmann::ordered_json& document);
};
