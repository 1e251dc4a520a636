// How fast a lost session comes back, on the client's real parts over the stand-in engine and tools:
// from the engine's death to connected again (the first restart waits its 1 s by design), and from the
// network's return to the answer of the delay test through the tunnel. Prints each run and the medians;
// asserts nothing.
#include "support/standin_env.h"
#include "support/standin_road.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int runs = 7;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

qint64 liveEngine(const RoadRig& rig) {
    const QList<StandinState::Engine> engines = rig.fixture.state().liveEngines();
    return engines.isEmpty() ? 0 : engines.first().pid;
}

int probesAnswered(const RoadRig& rig) {
    return int(rig.fixture.state().read(QString::fromLatin1(standin::probeLog)).count('\n'));
}

void report(const char* what, const std::vector<double>& values) {
    std::printf("%-44s", what);
    for (const double value : values)
        std::printf(" %7.1f", value);
    std::printf("   median %7.1f ms\n", median(values));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    RoadRig::Options options;
    // Each run is an incident of its own: a server that answers has its restarts again at once.
    options.homeTiming.recovery.stableAfter = 0ms;
    RoadRig rig(options);
    if (!rig.connect()) {
        std::fprintf(stderr, "the client did not connect\n");
        return 1;
    }
    std::vector<double> backAfterDeath;
    for (int run = 0; run < runs; ++run) {
        const qint64 engine = liveEngine(rig);
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(engine), SIGKILL);
        const bool back = QTest::qWaitFor(
            [&] {
                const qint64 now = liveEngine(rig);
                return rig.home->state() == VpnUiState::Connected && now != 0 && now != engine &&
                       !rig.home->connection().recovering();
            },
            30000);
        if (!back) {
            std::fprintf(stderr, "the session did not come back\n");
            return 1;
        }
        backAfterDeath.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(300);
    }
    std::vector<double> answerAfterNetwork;
    for (int run = 0; run < runs; ++run) {
        rig.events->setNetwork(false);
        const int before = probesAnswered(rig);
        QElapsedTimer clock;
        clock.start();
        rig.events->setNetwork(true);
        if (!QTest::qWaitFor([&] { return probesAnswered(rig) > before; }, 10000)) {
            std::fprintf(stderr, "no probe after the network came back\n");
            return 1;
        }
        answerAfterNetwork.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(100);
    }
    std::printf("runs (ms):\n");
    report("engine killed -> connected again", backAfterDeath);
    report("network back -> delay test answered", answerAfterNetwork);
    return 0;
}
