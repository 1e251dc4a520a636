#pragma once

#include "service/kiv_presence.h"
#include "service/reply_limits.h"
#include "ui/home_page_state.h"
#include "platform/app_paths.h"
#include "engine/singbox_process.h"

// The times of the parts the connection controller drives; tests shorten them.
struct HomePartsTiming {
    SingboxProcessTiming engine;
    PresenceTiming presence;
    ServiceLimits service;
};

// The real parts for one installation: the service at the configured base URL, the tunnel with the
// engine next to the program, presence reporting with the engine's control secret, and the key in the
// operating system's credential store. Throws ServiceUrlError for a refused service URL.
HomePageParts makeHomePageParts(const AppPaths& paths, HomePartsTiming timing = {});
