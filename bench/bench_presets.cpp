// What a profile with very many presets costs on the event loop: reading the service's answer, seeding
// the routing choices from it, and carrying the choices over to a refreshed profile.
#include "service/service_answer.h"
#include "model/kiv_profile.h"
#include "platform/preference_store.h"
#include "engine/routing_prefs.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// One route entry per preset, each preset distinct.
QByteArray answerWithPresets(int count, const char* tag) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i)
        entries.push_back({{"domain", "host" + std::to_string(i) + ".example"},
                           {"preset", std::string(tag) + std::to_string(i)}});
    const nlohmann::ordered_json answer{{"endpoints", {{{"id", "a"}, {"host", "203.0.113.1"}}}},
                                        {"routing", {{"entries", entries}}}};
    return QByteArray::fromStdString(answer.dump());
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main() {
    for (const int count : {20000, 200000}) {
        const QByteArray first = answerWithPresets(count, "p");
        // Half the presets stay, half are new.
        const QByteArray second = answerWithPresets(count, count % 2 == 0 ? "p" : "q");

        QElapsedTimer timer;
        timer.start();
        const KivProfile profile = KivProfile::fromJson(readServiceAnswer(first, "application/json"));
        const double readMs = msSince(timer);

        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("preferences.json")));
        timer.start();
        RoutingState state = RoutingPrefs::load(store, profile);
        const double seedMs = msSince(timer);

        const KivProfile refreshed = KivProfile::fromJson(readServiceAnswer(second, "application/json"));
        timer.start();
        RoutingRules::carryOverPresets(state, profile.presets, refreshed.presets);
        const double carryMs = msSince(timer);

        std::printf("%6d presets: read %7.1f ms, seed and store %7.1f ms, carry over %7.1f ms\n", count,
                    readMs, seedMs, carryMs);
    }
    return 0;
}
