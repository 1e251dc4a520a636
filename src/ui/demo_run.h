#pragma once

#include "ui/home_page_parts.h"
#include "platform/app_paths.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// A demo run (scripts/run.sh --demo): the client in a throw-away installation the script laid out, with
// the engine beside the program in its program/ folder, settings and log in config/ and support/, talking
// to a local test service. KIV_DEMO names that folder; nothing outside it is read or written, the user's
// settings, log and credential store included.
class DemoRun {
public:
    static constexpr char variable[] = "KIV_DEMO";

    // The demo named in the environment; none for an ordinary run.
    static std::optional<DemoRun> fromEnvironment(const QProcessEnvironment& environment);

    // The installation's places, and the environment the client and its engine see.
    AppPaths paths() const;
    // The real parts over those places, with the key kept in memory only. Throws ServiceUrlError for a
    // refused service URL.
    HomePageParts makeParts() const;

    // Tells the user this is no real tunnel.
    static QString windowTitle();

private:
    DemoRun(QString root, const QProcessEnvironment& environment);

    QString m_root;
    QProcessEnvironment m_environment;
};
