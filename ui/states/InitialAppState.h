#pragma once

#include "ui/states/AppState.h"

namespace ui
{
/** Waiting for an amplifier: disconnects, starts monitoring the MIDI ports and shows the initial
    screen. A change in the list of amplifiers (in this or any later state, while monitoring runs)
    starts a connection attempt. */
class InitialAppState : public AppState
{
public:
    void enter (WindowController& window) override;
};
} // namespace ui
