#pragma once

#include <QObject>
#include <QString>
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

// Whether the login view's status reports a failed login: it and its detail then show as errors.
bool statusIsLoginError(const QString& status);

} // namespace HomeView
