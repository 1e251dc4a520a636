#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the main screen shows that follows from more than one of the connection controller's values.
namespace HomeView {
Q_NAMESPACE
QML_ELEMENT

// The one banner at the main screen's bottom edge.
enum class Banner { None, Zombie, Failover };
Q_ENUM_NS(Banner)

struct BannerFacts {
    bool zombieVpn = false;
    bool zombieDismissed = false;
    bool hasProfile = false;
    bool booting = false;
    bool failoverOffer = false;
};

// The zombie banner, while not hidden and a profile shows after start-up, before the failover offer.
Banner dueBanner(const BannerFacts& facts);

} // namespace HomeView
