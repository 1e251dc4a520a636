#pragma once

#include "engine/session_keeper.h"

#include <chrono>

// The connection controller's times. Tests shorten them; the defaults are the product's.
struct HomePageTiming {
    // A start still running after this long offers another server.
    std::chrono::milliseconds failoverOffer{5000};
    // Routing changes closer together than this give one reconnect.
    std::chrono::milliseconds reconnectDebounce{800};
    std::chrono::milliseconds sessionTick{1000};
    // How long the screen shows a message bar.
    std::chrono::milliseconds messageBar{4000};
    // Exit waits this long for the final presence report, then this long for the tunnel to stop.
    std::chrono::milliseconds exitFinalReport{800};
    std::chrono::milliseconds exitTunnelStop{2000};
    // How a live session keeps itself alive: its restarts' waits, its probe through the tunnel.
    SessionKeeperTiming recovery;
    // A notification of the session's fate while the window is hidden comes at most this often.
    std::chrono::milliseconds notificationSpacing{std::chrono::minutes(5)};
};
