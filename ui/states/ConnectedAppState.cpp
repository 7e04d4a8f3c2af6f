#include "ui/states/ConnectedAppState.h"

#include "ui/IdentificationLines.h"
#include "ui/IdentificationToScreen.h"
#include "ui/WindowController.h"
#include "ui/states/BatteryCheckAppState.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/InitialAppState.h"

#include <utility>

namespace ui
{
ConnectedAppState::ConnectedAppState (Identify identifyConnectedAmplifier) : identify (std::move (identifyConnectedAmplifier)) {}

void ConnectedAppState::enter (WindowController& window)
{
    window.markUpdateFlowStart();
    completion = StateCompletion (window);

    // Until its status has been read, this amplifier may be in update mode: nothing may tell it
    // to run its flash, whatever an earlier amplifier was found to be.
    window.amplifier().setMayBeInUpdateMode (true);

    auto identifyNow = identify;

    if (! identifyNow)
        identifyNow = [&devices = window.amplifier().devices(), lines = window.runLines()] (const update::StopCheck& stopRequested)
        {
            IdentificationLines named;
            return update::identifyAmplifier (devices, stopRequested, &named, lines);
        };

    task.start ([this, identifyNow]
                {
                    const auto found = identifyNow ([this] { return stopFlag.load(); });

                    // The last action of the task. Dropped if the window is gone or a click has
                    // replaced this state meanwhile; the identification may replace it itself.
                    completion.post ([this, found] (WindowController& current)
                                     {
                                         identificationShown = true;
                                         showIdentification (current, found);
                                     });
                });
}

void ConnectedAppState::clicked (Control control, WindowController& window)
{
    // Until the identification shows, the connection attempt's screen stays, with its buttons.
    const bool handled = identificationShown ? clickedOnConnectedScreen (control, window)
                                             : ConnectingAppState::clickedOnKeptScreen (control, window);

    if (! handled)
        AppState::clicked (control, window);
}

bool ConnectedAppState::clickedOnConnectedScreen (Control control, WindowController& window)
{
    switch (control)
    {
        case Control::updateFirmware:
            window.requestState (std::make_unique<BatteryCheckAppState> (window.getOfferedPlan()));
            return true;

        case Control::cancelUpdate:
            window.amplifier().leaveUpdateModeIfSafe();
            window.requestState (std::make_unique<InitialAppState>());
            return true;

        default:
            return false;
    }
}
} // namespace ui
