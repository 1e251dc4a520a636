/*
 * Supplies ready-made values for tests that run the engine: a timing set with its waits cut to
 * between 20 ms and 3 s, and a filled-in server entry.
 */
#include "engine_test_values.h"

using namespace std::chrono_literals;

namespace test {

SingboxProcessTiming fastEngineTiming() {
    // Fields not set below keep the defaults of SingboxProcessTiming.
    SingboxProcessTiming timing;
    timing.readinessDeadline = 3s;
    timing.readinessProbe = 20ms;
    timing.readinessConfirmation = 100ms;
    timing.retryDelay = 20ms;
    timing.sweepSettle = 20ms;
    timing.retrySweepSettle = 20ms;
    timing.tools.taskkill = 1s;
    timing.exitWait = 300ms;
    timing.killExitWait = 300ms;
    timing.stopSettle = 20ms;
    timing.portGuard.recheckDelay = 20ms;
    return timing;
}

KivEndpoint sampleEndpoint() {
    KivEndpoint server;
    server.id = QStringLiteral("nl-1");
    server.host = QStringLiteral("203.0.113.7");
    server.uuid = QStringLiteral("11111111-2222-3333-4444-555555555555");
    server.publicKey = QStringLiteral("pk");
    server.shortId = QStringLiteral("ab");
    server.sni = QStringLiteral("www.example.com");
    server.flow = QStringLiteral("xtls-rprx-vision");
    return server;
}

} // namespace test
