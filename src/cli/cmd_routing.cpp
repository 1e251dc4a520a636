/*
 * Prints the routing state held in a preference file as JSON. The raw bytes are checked before a
 * PreferenceStore is opened on the same path, and RoutingPrefs::load then builds the state from
 * that store and the optional profile. Without a profile the output has only the state's own
 * fields; with one, the values derived from it follow.
 */
#include "cli/command.h"
#include "cli/profile_json.h"
#include "core/json_text.h"
#include "platform/preference_store.h"
#include "engine/routing_prefs.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace cli::routing {

using Json = nlohmann::ordered_json;
const char* const name = "routing";

// Starting from Json::array() makes an empty list print as [] and not as null.
Json groups(const std::vector<RoutingDomainGroup>& list) {
    Json array = Json::array();
    for (const RoutingDomainGroup& group : list)
        array.push_back(group.toJson());
    return array;
}

int run(const QStringList& args) {
    const cli::Arguments arguments(args, {"prefs", "profile"}, {});
    if (!arguments.ok())
        return cli::usageError(name, arguments.error());
    if (!arguments.positional().isEmpty())
        return cli::usageError(name,
                               QStringLiteral("unexpected argument %1").arg(arguments.positional().first()));
    if (!arguments.has(QStringLiteral("prefs")))
        return cli::usageError(name, QStringLiteral("--prefs is required"));

    try {
        // The store would move an unreadable file aside; a support tool must leave it as it is.
        const QString prefsPath = arguments.value(QStringLiteral("prefs"));
        const QByteArray bytes = cli::readFile(prefsPath);
        // Text that does not parse gives a null document, so isObject() turns down broken JSON as
        // well as a top-level array.
        if (!QJsonDocument::fromJson(bytes).isObject())
            return cli::fail(cli::BadInput,
                             QStringLiteral("%1: not a preference file (a JSON object)").arg(prefsPath));

        // Stays empty without --profile, and load() is given it either way.
        std::optional<KivProfile> profile;
        if (arguments.has(QStringLiteral("profile")))
            profile = cli::readProfileFile(arguments.value(QStringLiteral("profile")));

        PreferenceStore store(prefsPath);
        const RoutingState state = RoutingPrefs::load(store, profile);

        // ordered_json keeps insertion order, so the keys are printed in the order they are set
        // below.
        Json out;
        out["mode"] = proxyModeName(state.mode).toStdString();
        // Presets are sorted for a steady output, while domains and groups are printed in the
        // order the state holds them.
        out["alwaysPresets"] = jsonTextList(state.alwaysPresets.sorted());
        out["neverPresets"] = jsonTextList(state.neverPresets.sorted());
        out["alwaysDomains"] = jsonTextList(state.alwaysDomains);
        out["neverDomains"] = jsonTextList(state.neverDomains);
        out["alwaysDomainGroups"] = groups(state.alwaysDomainGroups);
        out["neverDomainGroups"] = groups(state.neverDomainGroups);
        // routeDomains and hasWhitelistTraffic need a profile, so the block waits for one; without
        // it these keys are left out and not printed as null.
        if (profile) {
            out["effectiveAlwaysPresets"] = jsonTextList(state.effectiveAlwaysPresets().sorted());
            out["effectiveNeverPresets"] = jsonTextList(state.effectiveNeverPresets().sorted());
            out["proxyDomains"] = jsonTextList(RoutingRules::routeDomains(state, *profile));
            out["presetsForConfig"] = jsonTextList(RoutingRules::routingPresetsForConfig(state).sorted());
            out["hasWhitelistTraffic"] = RoutingRules::hasWhitelistTraffic(state, *profile);
        }
        cli::printJson(out);
        return cli::Success;
    } catch (const std::exception& error) {
        return cli::fail(cli::BadInput, QString::fromUtf8(error.what()));
    }
}

const cli::CommandRegistration registration{{name, "--prefs FILE [--profile FILE]", &run}};

} // namespace cli::routing
