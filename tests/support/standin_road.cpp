#include "standin_road.h"

#include "engine_test_values.h"
#include "home_fakes.h"

#include "core/wait_for.h"

#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

HomePartsTiming RoadRig::fastTiming() {
    HomePartsTiming timing;
    timing.engine = test::fastEngineTiming();
    timing.presence.sampleInterval = 100ms;
    timing.presence.reportInterval = 400ms;
    timing.presence.firstReportDelay = 200ms;
    return timing;
}

QByteArray RoadRig::sampleProfile() {
    QFile file(QStringLiteral(KIV_TEST_DATA_DIR "/profile-sample.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList RoadRig::sampleCredentials() {
    // An unreadable sample file arrives here as an empty text, on which parse throws, so a test
    // cannot go on with an empty credential list by mistake.
    const auto profile = nlohmann::json::parse(sampleProfile().toStdString());
    QStringList secrets;
    for (const auto& endpoint : profile["endpoints"])
        for (const char* field : {"uuid", "publicKey", "shortId"})
            secrets << QString::fromStdString(endpoint[field].get<std::string>());
    return secrets;
}

QString RoadRig::controlSecret() const {
    QFile file(fixture.supportDir() + QStringLiteral("/sing-box.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto document = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    return QString::fromStdString(document["experimental"]["clash_api"].value("secret", std::string()));
}

RoadRig::RoadRig(Options options)
    : fixture(QStringLiteral(KIV_TEST_BIN_DIR)), prefs(dir.filePath(QStringLiteral("prefs.json"))) {
    ScriptedAnswer profile;
    profile.body = sampleProfile();
    service.script(QStringLiteral("/api/profile"), profile);
    ScriptedAnswer ok;
    ok.body = "{\"ok\":true}";
    service.script(QStringLiteral("/api/presence"), ok);

    AppPaths paths = fixture.paths();
    paths.environment.insert(QStringLiteral("KIV_SERVICE_URL"),
                             options.serviceUrl.isEmpty() ? service.baseUrl() : options.serviceUrl);
    // Inserted after the service address, so an entry named KIV_SERVICE_URL in the options
    // replaces it.
    for (auto variable = options.environment.cbegin(); variable != options.environment.cend(); ++variable)
        paths.environment.insert(variable.key(), variable.value());
    HomePageParts parts = makeHomePageParts(paths, options.timing);
    auto secrets = std::make_unique<MemorySecretStore>();
    if (!options.storedKey.isEmpty())
        secrets->entries.insert(QStringLiteral("access_code"), options.storedKey);
    parts.secrets = std::move(secrets);
    parts.window = &window;
    // whenQuit is looked up when the controller quits, so a test may assign it after the rig is
    // built.
    parts.quit = [this] { whenQuit(); };
    auto fakeEvents = std::make_unique<FakeSystemEvents>();
    // Taken before the move below, which hands the fake to the parts; this plain pointer lets the
    // test play events but does not keep the object alive.
    events = fakeEvents.get();
    parts.events = std::move(fakeEvents);
    home = std::make_unique<HomePageState>(prefs, std::move(parts), options.homeTiming);
}

qint64 RoadRig::connect() {
    home->attach();
    if (!QTest::qWaitFor([this] { return !home->booting(); }))
        return 0;
    home->pressPower();
    // Connecting starts a real process and may need more than the 5 seconds qWaitFor grants by
    // default.
    if (!QTest::qWaitFor([this] { return home->state() == VpnUiState::Connected; }, 15000))
        return 0;
    // With no recorded start, value(0) gives a default EngineRun, whose pid is 0.
    return fixture.engineStarts().value(0).pid;
}

RoadRig::~RoadRig() {
    if (!home)
        return;
    // Runs while the members still exist, so the service and the installation are there for the
    // controller until its stop has ended.
    home->dispose();
    waitForTask(home->waitUntilStopped());
}
