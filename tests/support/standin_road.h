#pragma once

#include "fake_app_window.h"
#include "fake_system_events.h"
#include "platform/preference_store.h"
#include "standin_fixture.h"
#include "test_service.h"
#include "ui/home_page_parts.h"
#include "ui/home_page_state.h"

#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// The connection controller on its real parts (tunnel, service client, presence reporter) over the
// stand-in engine and tools in a throw-away installation, with short times; the service is the test
// service answering the sample profile, unless the test points the client elsewhere.
class RoadRig {
public:
    struct Options {
        HomePartsTiming timing = fastTiming();
        // The service the client talks to; empty: the test service.
        QString serviceUrl = {};
        // The key stored by an earlier run; empty: none.
        QString storedKey = QStringLiteral("HR4V9TZQ");
        // Added to the environment the engine and the tools see (see standin_env.h).
        QMap<QString, QString> environment = {};
        // The controller's own times, a recovery's among them.
        HomePageTiming homeTiming = {};
    };
    RoadRig() : RoadRig(Options{}) {}
    explicit RoadRig(Options options);
    // Disposes the controller and waits for its last stop, so no engine outlives the test.
    ~RoadRig();

    // Attaches, waits for start-up and connects with the power button: the engine's process id, or 0 when
    // start-up did not end or the client did not connect.
    qint64 connect();

    static HomePartsTiming fastTiming();
    // The sample profile document of the test data.
    static QByteArray sampleProfile();
    // Every server credential of the sample profile: each server's user id, public key and short id.
    static QStringList sampleCredentials();
    // The control secret of the engine document the tunnel last wrote; empty when there is none.
    QString controlSecret() const;

    StandinFixture fixture;
    TestService service;
    QTemporaryDir dir;
    PreferenceStore prefs;
    FakeAppWindow window;
    // Wake-ups and the network, as the test plays them.
    FakeSystemEvents* events = nullptr;
    std::function<void()> whenQuit = [] {};
    std::unique_ptr<HomePageState> home;
};
