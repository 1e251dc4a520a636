#include "core/wait_for.h"
#include "desktop/kiv_tray.h"
#include "support/home_rig.h"
#include "ui/home_page_state.h"
#include "ui/theme/kiv_theme.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QTest>

// A preference file written by an older version, edited by hand or damaged by the disk must never keep
// the client from starting, nor cost the user the settings stored beside the damage.

namespace {

using Json = nlohmann::json;

const QString code = QStringLiteral("AAAA1111");

// A file as a run of this version leaves it, every key the client reads holding a value of its own type.
Json healthyFile() {
    const std::string groups = R"([{"id":"mine","label":"Мои","enabled":true,"collapsed":false,"sort":0,)"
                               R"("domains":[{"domain":"a.example","preset":"custom","enabled":true}]}])";
    return Json{{"access_code", code.toStdString()},
                {"device_id", "0f8e2a8c-3b6f-4f7e-9d1a-2b3c4d5e6f70"},
                {"selected_endpoint_id", "s2"},
                {"routing_proxy_mode", "blacklist"},
                {"routing_always_presets", Json::array({"youtube"})},
                {"routing_never_presets", Json::array({"direct"})},
                {"routing_always_domain_groups_v1", groups},
                {"routing_never_domain_groups_v1", groups},
                {"routing_always_domains", Json::array({"a.example"})},
                {"routing_never_domains", Json::array({"a.example"})},
                {"routing_v2_migrated", true},
                {"routing_enabled_presets", Json::array({"old"})},
                {"routing_extra_domains", Json::array({"old.example"})},
                {"ui_advanced", true},
                {"kiv_theme_preference", "dark"},
                {"close_action", "hide"}};
}

Json fileOnDisk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

} // namespace

class HomePreferencesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aValueOfAnotherTypeUnderAnyKeyCostsOnlyThatKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        const QList<QPair<const char*, QByteArray>> values{{"number", "7"},
                                                           {"list", R"(["x"])"},
                                                           {"object", R"({"a":1})"},
                                                           {"bool", "true"},
                                                           {"string", R"("x")"}};
        const Json file = healthyFile();
        for (const auto& [name, value] : file.items())
            for (const auto& [kind, text] : values)
                QTest::addRow("%s as %s", name.c_str(), kind) << QString::fromStdString(name) << text;
    }
    void aValueOfAnotherTypeUnderAnyKeyCostsOnlyThatKey() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        Json file = healthyFile();
        file[key.toStdString()] = Json::parse(value.toStdString());
        HomeRig rig({HomeRig::shortTiming(), false, true, false, QByteArray::fromStdString(file.dump())});
        rig.service->profiles.insert(code, HomeRig::profile(code));
        rig.secrets->available = false; // the key lives in the preference file

        KivThemeController theme(rig.prefs);
        theme.load();
        const CloseAction close = waitForTask(loadCloseAction(rig.prefs));
        rig.start();
        QVERIFY(!rig.home->booting());
        if (key != QLatin1String("access_code")) {
            QVERIFY(rig.home->hasProfile());
            QCOMPARE(rig.home->serverTitle(), key == QLatin1String("selected_endpoint_id")
                                                  ? QStringLiteral("Сервер 1")
                                                  : QStringLiteral("Сервер 2"));
        }
        QCOMPARE(theme.preference(), key == QLatin1String("kiv_theme_preference") ? Theme::Preference::System
                                                                                  : Theme::Preference::Dark);
        QCOMPARE(close, key == QLatin1String("close_action") ? CloseAction::Ask : CloseAction::Hide);

        const Json after = fileOnDisk(rig.prefsPath);
        const Json before = healthyFile();
        for (const auto& [name, stored] : before.items())
            if (name != key.toStdString())
                QVERIFY2(after.value(name, Json()) == stored, name.c_str());
    }

    // A preference file that cannot be written (a full disk, a file made read-only) ends start-up all the
    // same, and a setting changed from the screens shows a message bar and changes nothing else: the
    // client goes on, the tunnel with it.
    void aPreferenceFileThatCannotBeWritten_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("start-up, adopting the stored key's profile") << "start-up";
        QTest::newRow("the theme chosen") << "theme";
        QTest::newRow("the connect at start switch") << "connect at start";
        QTest::newRow("the close dialog's remembered answer") << "close";
    }
    void aPreferenceFileThatCannotBeWritten() {
        QFETCH(QString, when);
        HomeRig rig({HomeRig::shortTiming(), true, true, false, R"({"access_code": "AAAA1111"})"});
        rig.service->profiles.insert(code, HomeRig::profile(code));
        rig.secrets->available = false; // the key lives in the preference file
        KivThemeController theme(rig.prefs);
        theme.load();
        const bool atStartUp = when == QLatin1String("start-up");
        rig.failPreferenceWrites = atStartUp;
        rig.start();
        QVERIFY(!rig.home->booting());
        QVERIFY(rig.home->hasProfile());
        // Start-up saves the device id and the profile's server choice; the user hears that it could not.
        QCOMPARE(!rig.messages.isEmpty(), atStartUp);
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);

        rig.failPreferenceWrites = true;
        if (!atStartUp)
            rig.messages.clear();
        if (when == QLatin1String("theme")) {
            theme.setPreference(Theme::Preference::Dark);
            QCOMPARE(theme.preference(), Theme::Preference::Dark);
        } else if (when == QLatin1String("connect at start")) {
            rig.home->openSettings();
            QTRY_VERIFY(rig.ui.settings);
            rig.ui.settings->onConnectAtStartChanged(true);
            rig.ui.settingsOpen->open();
        } else if (when == QLatin1String("close")) {
            rig.ui.closeAnswers.push_back(CloseAnswer{CloseAction::Hide, true});
            waitForTask(rig.home->onCloseRequest());
            QCOMPARE(rig.window.calls, QStringList{"hide"});
        }
        QTRY_VERIFY(!rig.messages.isEmpty());
        QVERIFY2(rig.messages.last().startsWith(QStringLiteral("Не удалось сохранить настройки")),
                 qPrintable(rig.messages.last()));
        QCOMPARE(rig.home->state(), VpnUiState::Connected);
        QVERIFY(rig.tunnel->running);
        QCOMPARE(rig.quits, 0);
    }
};

QTEST_GUILESS_MAIN(HomePreferencesTest)
#include "tst_home_preferences.moc"
