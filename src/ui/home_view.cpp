/*
 * Picks a single banner from the facts, the zombie one ahead of the failover offer.
 */
#include "ui/home_view.h"

namespace HomeView {

Banner dueBanner(const BannerFacts& facts) {
    if (facts.zombieVpn && !facts.zombieDismissed && facts.hasProfile && !facts.booting)
        return Banner::Zombie;
    return facts.failoverOffer ? Banner::Failover : Banner::None;
}

} // namespace HomeView
