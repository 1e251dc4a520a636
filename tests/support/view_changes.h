#pragma once

#include "ui/home_page_state.h"

#include <QObject>

// Calls `onChange` whenever the controller's state, status or detail has changed; a change of several
// at once may call it once for each.
template <typename Handler> void onViewChange(HomePageState& home, Handler onChange) {
    QObject::connect(&home, &HomePageState::stateChanged, onChange);
    QObject::connect(&home, &HomePageState::statusChanged, onChange);
    QObject::connect(&home, &HomePageState::detailChanged, onChange);
}
