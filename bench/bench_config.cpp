// Time to build and serialise the engine document, per domain, for growing domain lists.
#include "engine/singbox_config.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

QStringList typedDomains(int count) {
    QStringList domains;
    domains.reserve(count);
    for (int i = 0; i < count; ++i)
        // Typed the way users paste them, so normalisation has work to do; unsorted on purpose.
        domains.append(
            QStringLiteral("HTTPS://Host%1.Example%2.com/path").arg((i * 7919) % count).arg(i % 97));
    return domains;
}

} // namespace

int main() {
    KivEndpoint endpoint;
    endpoint.host = QStringLiteral("203.0.113.10");
    endpoint.uuid = QStringLiteral("00000000-0000-4000-8000-000000000000");
    const OrderedStringSet presets{QStringLiteral("telegram"), QStringLiteral("discord")};
    // Each size runs until about this many domains went through, and at least a few times; the fastest
    // round counts, as slower ones mostly measure whatever else the machine was doing.
    const int domainsPerSize = 300000;
    const int minimumRounds = 5;

    for (const int count : {100, 10000, 100000}) {
        const QStringList domains = typedDomains(count);
        const int rounds = std::max(minimumRounds, domainsPerSize / count);
        qint64 fastestNs = std::numeric_limits<qint64>::max();
        qsizetype bytes = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            bytes =
                SingboxConfigBuilder::serialize(
                    SingboxConfigBuilder::build(domains, endpoint, ProxyMode::Whitelist, presets, true,
                                                QStringLiteral("api.kiv.example"), QStringLiteral("secret")))
                    .size();
            fastestNs = std::min(fastestNs, timer.nsecsElapsed());
        }
        std::printf("%7d domains: %6.0f ns per domain (fastest of %d rounds, %lld bytes per document)\n",
                    count, double(fastestNs) / count, rounds, static_cast<long long>(bytes));
    }
    return 0;
}
