import QtQuick
import Kiv

// The one banner the main screen shows at its bottom edge: the zombie banner before the failover offer.
// A banner slides up into place while fading in; when none is due the slot empties at once.
Item {
    id: slot
    required property HomePageState home

    Loader {
        id: banner
        objectName: "banner"
        property real slide: 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(340, parent.width - 32)
        y: parent.height - 20 - height + slide
        sourceComponent: slot.home.banner === HomeView.Zombie ? zombieBanner
                         : slot.home.banner === HomeView.Failover ? failoverBanner : null
        onLoaded: entrance.restart()
    }

    ParallelAnimation {
        id: entrance
        NumberAnimation {
            target: banner
            property: "slide"
            from: banner.height * 1.1
            to: 0
            duration: 280
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: banner
            property: "opacity"
            from: 0
            to: 1
            duration: 200
        }
    }

    // Qt 6.4's Loader cannot create components bound to this file (pragma ComponentBehavior: Bound), so the
    // linter cannot tell that the ids used in them are this file's.
    // qmllint disable unqualified
    Component {
        id: zombieBanner
        ZombieVpnBanner {
            objectName: "zombieBanner"
            busy: slot.home.resettingVpn
            onResetChosen: slot.home.resetFromBanner()
            onDismissChosen: slot.home.hideZombieBanner()
        }
    }

    Component {
        id: failoverBanner
        FailoverBanner {
            objectName: "failoverBanner"
            title: slot.home.failoverOfferTitle
            onWaitChosen: slot.home.dismissFailoverOffer()
            onTryChosen: slot.home.takeFailoverOffer()
        }
    }
    // qmllint enable unqualified
}
