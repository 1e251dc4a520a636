#pragma once

#include "core/ordered_set.h"
#include "model/kiv_profile.h"
#include "model/proxy_mode.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns one server, the routing mode and the domain list into the engine's configuration document.
class SingboxConfigBuilder {
public:
    // serviceHost: the host of the service base URL, always routed outside the tunnel.
    // controlSecret: the control API's secret; empty leaves the "secret" key out.
    static nlohmann::ordered_json build(const QStringList& domains, const KivEndpoint& endpoint,
                                        ProxyMode mode, const OrderedStringSet& presets,
                                        bool tunDnsModeSupported, const QString& serviceHost,
                                        const QString& controlSecret = {});

    // The document as the engine's file holds it: 2-space indentation, one key or element per line,
    // "[]" for empty lists, UTF-8.
    static QByteArray serialize(const nlohmann::ordered_json& document);

private:
    static nlohmann::ordered_json dns(const QStringList& domains, ProxyMode mode);
    static nlohmann::ordered_json tunInbound(const KivEndpoint& endpoint, bool tunDnsModeSupported);
    static nlohmann::ordered_json mixedInbound();
    // domainResolver: written into both outbounds when not empty.
    static nlohmann::ordered_json outbounds(const KivEndpoint& endpoint, const QString& domainResolver);
    static nlohmann::ordered_json route(const QStringList& domains, ProxyMode mode, bool wantTelegram,
                                         bool wantDiscord, const QString& serviceHost);
    static nlohmann::ordered_json clashApi(const QString& controlSecret);
    // Four dot-separated groups of one to three decimal digits, without a range check.
    static bool isIp(const QString& text);
    static bool wantTelegram(const QStringList& domains, ProxyMode mode, const OrderedStringSet& presets);
    static bool wantDiscord(const QStringList& domains, ProxyMode mode, const OrderedStringSet& presets);
};
