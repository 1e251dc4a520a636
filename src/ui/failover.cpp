/*
 * Picks another server and holds it as an offer, which a single-shot timer makes when a start
 * takes too long.
 */
#include "ui/failover.h"

std::optional<KivEndpoint> alternateEndpoint(const KivProfile& profile,
                                             const std::optional<QString>& selectedEndpointId) {
    const std::vector<KivEndpoint> normal = profile.normalEndpoints();
    if (normal.size() < 2)
        return std::nullopt;
    // The selection may be unset, so the profile resolves it to a server first. With servers a, b
    // and c, selecting a gives b, and selecting b gives a.
    const QString selected = profile.endpointById(selectedEndpointId, false).id;
    for (const KivEndpoint& endpoint : normal)
        if (endpoint.id != selected)
            return endpoint;
    return std::nullopt;
}

FailoverOffer::FailoverOffer(std::chrono::milliseconds delay, std::function<void()> onOffered)
    : m_onOffered(std::move(onOffered)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onTimeout)
            m_onTimeout();
    });
}

void FailoverOffer::arm(std::function<bool()> stillHanging, KivProfile profile,
                        std::function<std::optional<QString>()> selected) {
    m_timer.stop();
    // The profile is the one given at arming, but the selection is asked for only at the timeout,
    // so a change made meanwhile counts.
    m_onTimeout = [this, stillHanging = std::move(stillHanging), profile = std::move(profile),
                   selected = std::move(selected)] {
        if (m_taken || !stillHanging())
            return;
        if (std::optional<KivEndpoint> alternate = alternateEndpoint(profile, selected())) {
            m_offer = std::move(alternate);
            m_onOffered();
        }
    };
    m_timer.start();
}

// Leaves m_taken as it is, so clearing does not permit a new offer.
bool FailoverOffer::clear() {
    m_timer.stop();
    const bool hadOffer = m_offer.has_value();
    m_offer.reset();
    return hadOffer;
}

std::optional<KivEndpoint> FailoverOffer::take() {
    std::optional<KivEndpoint> taken = std::move(m_offer);
    // Moving from an optional leaves it engaged, so it must be reset for offer() to become empty.
    m_offer.reset();
    if (taken)
        m_taken = true;
    return taken;
}
