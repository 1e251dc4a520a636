#pragma once

#include "platform/system_events.h"

#include <QNetworkInformation>

#include <memory>

// The system's own sources: the toolkit's network information for reachability (none on a system without
// a backend: then the network counts as reachable) and the system's resume notice, set up by the half of
// this system (desktop_system_events_<system>.cpp).
class DesktopSystemEvents : public SystemEvents {
    Q_OBJECT
public:
    DesktopSystemEvents();

    // The resume notice arrived (from the system's own thread on Windows): reported on the event loop.
    Q_INVOKABLE void resumeNoticed() { reportResume(); }

private:
    struct ResumeWatch;
    // Both made by this system's half; the second also stops the watching.
    static ResumeWatch* watchResume(DesktopSystemEvents& events);
    static void endResumeWatch(ResumeWatch* watch);
    void watchReachability();

    std::unique_ptr<ResumeWatch, void (*)(ResumeWatch*)> m_resumeWatch{nullptr, &endResumeWatch};
};
