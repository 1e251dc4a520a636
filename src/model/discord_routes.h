#pragma once

#include "core/ordered_set.h"

#include <QStringList>

// The voice chat service's domains and the address ranges its clients connect to directly.
class DiscordRoutes {
public:
    // Main, former application, invite links, media, application content delivery, its download host,
    // updates host, status, short, content delivery, two activity domains, attachment upload host.
    static const QStringList& domains();
    static const QStringList& ipCidrs();

    // True when the presets choose the service or a domain of the list belongs to it.
    static bool neededFor(const QStringList& domains, const OrderedStringSet& presets);
};
