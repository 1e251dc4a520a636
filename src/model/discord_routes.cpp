/*
 * Holds the fixed domain and address lists for one service and decides whether a configuration
 * calls for them. Both lists are built on first use and handed out by reference for the life of
 * the program.
 */
#include "model/discord_routes.h"

#include "model/domain_match.h"

const QStringList& DiscordRoutes::domains() {
    static const QStringList names{
        QStringLiteral("discord.com"),
        QStringLiteral("discordapp.com"),
        QStringLiteral("discord.gg"),
        QStringLiteral("discord.media"),
        QStringLiteral("discordapp.net"),
        QStringLiteral("dl.discordapp.net"),
        QStringLiteral("updates.discord.com"),
        QStringLiteral("discordstatus.com"),
        QStringLiteral("dis.gd"),
        QStringLiteral("discordcdn.com"),
        QStringLiteral("discord-activities.com"),
        QStringLiteral("discordactivities.com"),
        QStringLiteral("discord-attachments-uploads-prd.storage.googleapis.com"),
    };
    return names;
}

const QStringList& DiscordRoutes::ipCidrs() {
    static const QStringList ranges{
        QStringLiteral("66.22.192.0/18"),   QStringLiteral("66.22.240.0/20"),
        QStringLiteral("35.215.0.0/16"),    QStringLiteral("35.217.0.0/16"),
        QStringLiteral("35.219.0.0/16"),    QStringLiteral("162.159.128.0/19"),
        QStringLiteral("162.159.200.0/21"),
    };
    return ranges;
}

// The service name must be lower case, because entries are lower-cased before the comparison. Any
// entry containing "discord" already matches by name; the domain list adds those that do not, such
// as "dis.gd" or "x.dis.gd".
bool DiscordRoutes::neededFor(const QStringList& list, const OrderedStringSet& presets) {
    return serviceRoutesNeeded(list, presets, QStringLiteral("discord"), domains());
}
