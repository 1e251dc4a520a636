#pragma once

#include "core/ordered_set.h"

#include <QStringList>

// The messenger's domains and the address ranges its clients connect to directly.
class TelegramRoutes {
public:
    // Main, two content-delivery, short link, its second form, alternative main, desktop client site,
    // publishing platform, developer site, auction platform.
    static const QStringList& domains();
    static const QStringList& ipCidrs();

    // True when the presets choose the messenger or a domain of the list belongs to it.
    static bool neededFor(const QStringList& domains, const OrderedStringSet& presets);
};
