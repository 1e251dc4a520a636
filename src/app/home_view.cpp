/*
 * Pure rules over the values passed in: a due zombie banner outranks a failover offer, and exactly
 * two status texts count as login errors.
 */
#include "app/home_view.h"

#include "app/home_texts.h"

namespace HomeView {

Banner dueBanner(const BannerFacts& facts) {
    if (facts.zombieVpn && !facts.zombieDismissed && facts.hasProfile && !facts.booting)
        return Banner::Zombie;
    return facts.failoverOffer ? Banner::Failover : Banner::None;
}

bool statusIsLoginError(const QString& status) {
    return status == texts::notAKey || status == texts::loginFailed;
}

} // namespace HomeView
