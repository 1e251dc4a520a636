/*
 * Feeds network reachability and wake-ups into SystemEvents. The constructor first follows Qt's
 * network information, then hands the system's resume watch to m_resumeWatch, whose deleter ends
 * it.
 */
#include "platform/desktop_system_events.h"

#include "platform/platform_log.h"

std::unique_ptr<SystemEvents> makeSystemEvents() {
    return std::make_unique<DesktopSystemEvents>();
}

DesktopSystemEvents::DesktopSystemEvents() {
    watchReachability();
    m_resumeWatch.reset(watchResume(*this));
}

void DesktopSystemEvents::watchReachability() {
    // instance() is null until a backend is loaded; one loaded earlier is reused.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCInfo(lcPlatform) << "no network information on this system: the network counts as reachable";
        return;
    }
    QNetworkInformation* information = QNetworkInformation::instance();
    const auto follow = [this](QNetworkInformation::Reachability reachability) {
        // Unknown is no reason to hold a session back.
        setOnline(reachability != QNetworkInformation::Reachability::Disconnected);
    };
    // The signal reports changes only, so the current value is applied by hand first.
    follow(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this, follow);
}
