#pragma once

#include "model/kiv_profile.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// The server to offer when a start hangs: the first normal server of the profile, in profile order, other
// than the selected one; none when the profile has fewer than two normal servers.
std::optional<KivEndpoint> alternateEndpoint(const KivProfile& profile,
                                             const std::optional<QString>& selectedEndpointId);

// The offer of another server while a start hangs. A start arms it; once the delay has passed with the
// start still hanging, it offers the alternate server, at most once until a connect the user starts
// anew allows it again.
class FailoverOffer {
public:
    FailoverOffer(std::chrono::milliseconds delay, std::function<void()> onOffered);

    // Replaces any earlier arming. When the delay is over, an offer is made if stillHanging() and none was
    // taken since allowAgain(); it names the alternate of profile to the server selected() then.
    void arm(std::function<bool()> stillHanging, KivProfile profile,
             std::function<std::optional<QString>()> selected);
    // Disarms and withdraws the offer; true when one was withdrawn.
    bool clear();
    // Withdraws the offer; the arming stays.
    void dismiss() { m_offer.reset(); }
    // Withdraws the offer and remembers it was taken: no further offer until allowAgain().
    std::optional<KivEndpoint> take();
    void allowAgain() { m_taken = false; }
    void disarm() { m_timer.stop(); }

    const std::optional<KivEndpoint>& offer() const { return m_offer; }

private:
    QTimer m_timer;
    std::function<void()> m_onOffered;
    std::function<void()> m_onTimeout;
    std::optional<KivEndpoint> m_offer;
    bool m_taken = false;
};
