import QtQuick
import "../controls"

// The one banner the main screen shows at its bottom edge: the zombie banner before the failover offer.
// A banner slides up into place while fading in; when none is due the slot empties at once.
Item {
    id: slot
    required property QtObject home
    required property var colors

    readonly property string due: home.zombieVpn && !home.zombieDismissed && home.hasProfile && !home.booting
                                  ? "zombie" : home.hasFailoverOffer ? "failover" : ""

    Loader {
        id: banner
        objectName: "banner"
        property real slide: 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(340, parent.width - 32)
        y: parent.height - 20 - height + slide
        sourceComponent: slot.due === "zombie" ? zombieBanner : slot.due === "failover" ? failoverBanner : null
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

    Component {
        id: zombieBanner
        ZombieVpnBanner {
            objectName: "zombieBanner"
            colors: slot.colors
            busy: slot.home.resettingVpn
            onResetChosen: slot.home.resetFromBanner()
            onDismissChosen: slot.home.hideZombieBanner()
        }
    }

    Component {
        id: failoverBanner
        FailoverBanner {
            objectName: "failoverBanner"
            colors: slot.colors
            title: slot.home.failoverOfferTitle
            onWaitChosen: slot.home.dismissFailoverOffer()
            onTryChosen: slot.home.takeFailoverOffer()
        }
    }
}
