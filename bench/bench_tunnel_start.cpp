// The client's own cost of a tunnel start with an engine that is ready at once (the stand-in engine and
// Windows tools), the specified waits left out: the readiness confirmation is set to zero and the probe
// interval to 1 ms, so what remains is the client's work plus the engine's own start-up. Prints medians
// over several runs, broken down by step; asserts nothing.
#include "core/wait_for.h"
#include "platform/engine_process.h"
#include "platform/tcp_probe.h"
#include "support/engine_test_values.h"
#include "support/standin_fixture.h"
#include "support/task_failure.h"
#include "engine/kiv_tunnel.h"
#include "engine/port_guard.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int runs = 15;

SingboxProcessTiming noWaits() {
    SingboxProcessTiming timing;
    timing.readinessConfirmation = 0ms;
    timing.readinessProbe = 1ms;
    timing.stopSettle = 0ms;
    timing.portGuard.recheckDelay = 0ms;
    return timing;
}

const QStringList domains{QStringLiteral("example.com"), QStringLiteral("youtube.com"),
                          QStringLiteral("vk.com")};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::vector<double> versionMs, documentMs, guardMs, launchMs, engineStartupMs, probeMs, totalMs, spawnMs;
    for (int run = 0; run < runs; ++run) {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        ProcessToolRunner tools(fixture.paths().environment);
        QElapsedTimer timer;

        // The whole start, as the client runs it.
        {
            KivTunnel tunnel(fixture.paths(), tools, QStringLiteral("api.kiv.example"), noWaits());
            timer.start();
            waitForTask(
                tunnel.start(domains, test::sampleEndpoint(), ProxyMode::Whitelist, OrderedStringSet()));
            totalMs.push_back(msSince(timer));
            waitForTask(tunnel.stop(false));
        }

        // What starting and collecting a program costs the client: a program that does nothing.
        timer.start();
        waitForTask(tools.run(QStringLiteral("/bin/true"), {}, std::chrono::seconds(10)));
        spawnMs.push_back(msSince(timer));

        // Its steps one by one.
        KivTunnel tunnel(fixture.paths(), tools, QStringLiteral("api.kiv.example"), noWaits());
        timer.start();
        waitForTask(tunnel.process.version());
        versionMs.push_back(msSince(timer));
        timer.start();
        const QString document = waitForTask(tunnel.writeDesktopConfig(
            domains, test::sampleEndpoint(), ProxyMode::Whitelist, OrderedStringSet()));
        documentMs.push_back(msSince(timer));
        timer.start();
        waitForTask(PortGuard::ensureMixedPortFree(tunnel.process.host()));
        waitForTask(tunnel.process.host().anyEngineRunning());
        guardMs.push_back(msSince(timer));
        EngineProcess engine;
        const QStringList arguments{QStringLiteral("run"), QStringLiteral("-c"), document};
        timer.start();
        waitForTask(
            engine.start(fixture.enginePath(), arguments, fixture.programDir(), fixture.paths().environment));
        launchMs.push_back(msSince(timer));
        timer.start();
        int probes = 0;
        for (;; ++probes) {
            QElapsedTimer probe;
            probe.start();
            const bool ready = waitForTask(tcpConnects(QStringLiteral("127.0.0.1"), PortGuard::mixedPort));
            if (ready) {
                probeMs.push_back(msSince(probe));
                break;
            }
            waitForTask(QCoro::sleepFor(1ms));
        }
        engineStartupMs.push_back(msSince(timer));
        engine.kill();
        waitForTask(engine.waitForExit(2s));
    }
    const double startup = median(engineStartupMs);
    const double spawn = median(spawnMs);
    // Three outside programs run to completion (version, netstat, tasklist); their own run time is theirs.
    const double outsidePrograms = (median(versionMs) - spawn) + (median(guardMs) - 2 * spawn);
    std::printf("tunnel start, stand-in engine ready at once, specified waits removed (median of %d runs)\n",
                runs);
    std::printf("  version query (runs the engine once)          %7.2f ms\n", median(versionMs));
    std::printf("  document build and write                      %7.2f ms\n", median(documentMs));
    std::printf("  port guard (runs netstat and tasklist)        %7.2f ms\n", median(guardMs));
    std::printf("  launch (until the engine runs)                %7.2f ms\n", median(launchMs));
    std::printf("  readiness: one successful probe               %7.2f ms\n", median(probeMs));
    std::printf("  readiness: the engine's own start-up          %7.2f ms\n", startup);
    std::printf(
        "  running a program that does nothing           %7.2f ms  (the client's cost of one tool run)\n",
        spawn);
    std::printf("  whole KivTunnel::start                        %7.2f ms\n", median(totalMs));
    std::printf(
        "  client's own work: whole start minus the engine's start-up and the three outside programs' own\n"
        "  run time                                      %7.2f ms  (goal: under 50 ms)\n",
        median(totalMs) - startup - outsidePrograms);
    return 0;
}
