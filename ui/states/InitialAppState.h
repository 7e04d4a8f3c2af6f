#pragma once

#include "ui/states/AppState.h"

namespace ui
{
/** Waiting for an amplifier: disconnects, starts monitoring the MIDI ports and shows the initial
    screen, whose "OK. Go Next" looks for an amplifier and whose "Troubleshooting" opens the
    troubleshooting page. A change in the list of amplifiers (in this or any later state, while
    monitoring runs) starts a connection attempt. */
class InitialAppState : public AppState
{
public:
    void enter (WindowController& window) override;
    void clicked (Control control, WindowController& window) override;
};
} // namespace ui
