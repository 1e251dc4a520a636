// kivctl ping: the TCP connect time to each server of a profile, measured as the settings page measures
// it. One line per server: id, title and milliseconds or "unreachable", separated by tabs.
#include "service/latency_probe.h"
#include "cli/command.h"
#include "cli/profile_json.h"
#include "core/wait_for.h"

namespace cli::ping {

int run(const QStringList& args) {
    const cli::Arguments arguments(args, {QStringLiteral("profile")}, {});
    if (!arguments.ok())
        return cli::usageError("ping", arguments.error());
    if (!arguments.positional().isEmpty() || arguments.value(QStringLiteral("profile")).isEmpty())
        return cli::usageError("ping");
    KivProfile profile;
    try {
        profile = cli::readProfileFile(arguments.value(QStringLiteral("profile")));
    } catch (const std::exception& error) {
        return cli::fail(cli::BadInput, QString::fromUtf8(error.what()));
    }
    QList<LatencyTarget> targets;
    for (const KivEndpoint& endpoint : profile.endpoints)
        targets.append({endpoint.host, endpoint.port});
    const QList<Latency> measured = waitForTask(measureLatencies(targets));
    bool anyAnswered = false;
    for (qsizetype i = 0; i < measured.size(); ++i) {
        const KivEndpoint& endpoint = profile.endpoints.at(std::size_t(i));
        anyAnswered = anyAnswered || measured.at(i).has_value();
        const QString time = measured.at(i) ? QStringLiteral("%1 ms").arg(measured.at(i)->count())
                                            : QStringLiteral("unreachable");
        cli::printLine(endpoint.id + QLatin1Char('\t') + endpoint.title + QLatin1Char('\t') + time);
    }
    return anyAnswered ? cli::Success : cli::Negative;
}

const cli::CommandRegistration registration{{"ping", "--profile FILE", &run}};

} // namespace cli::ping
