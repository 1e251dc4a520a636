#pragma once

#include "platform/system_events.h"

// Wake-ups and the network's comings and goings, as a test plays them.
class FakeSystemEvents : public SystemEvents {
public:
    void wake() { reportResume(); }
    void setNetwork(bool online) { setOnline(online); }
};
