#pragma once

#include "cli/command.h"
#include "core/ordered_set.h"
#include "model/proxy_mode.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// The routing choices of a connection as kivctl takes them: --endpoint ID, --mode whitelist|blacklist,
// --domain D (repeatable), --preset P (repeatable), --service-url URL.
struct RoutingOptions {
    std::optional<QString> endpointId;
    ProxyMode mode = ProxyMode::Whitelist;
    QStringList domains;
    OrderedStringSet presets;
    QString serviceHost; // the host of the service URL, always routed outside the tunnel

    // The option names that take a value.
    static QStringList valueOptions();
    // Reads them for a command that also requires --profile FILE and takes nothing positional. On bad usage
    // prints the command's usage and answers nothing.
    static std::optional<RoutingOptions> readForProfileCommand(const char* command,
                                                               const Arguments& arguments);

private:
    static std::optional<RoutingOptions> read(const Arguments& arguments, QString& usageMessage);
};

} // namespace cli
