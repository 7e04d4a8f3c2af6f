#include "ui/states/ConnectingAppState.h"

#include "ui/ResultScreens.h"
#include "device/DeviceManager.h"
#include "ui/WindowController.h"
#include "ui/states/ConnectedAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/TroubleshootingAppState.h"
#include "ui/views/MessageScreenView.h"

namespace ui
{
void ConnectingAppState::enter (WindowController& window)
{
    // Stopped here rather than in the task: a monitoring tick between this entry and the task's
    // first step would otherwise scan on the message thread while the task scans.
    window.amplifier().stopMonitoring();

    if (! troubleshooting)
        window.view().post ([&screens = window.view()] { showScreen (screens); });

    completion = StateCompletion (window);

    task.start ([this, amplifier = &window.amplifier(), fromTroubleshooting = troubleshooting]
                {
                    int numberFound = 0;
                    amplifier->scanAndConnectFirst ([&numberFound] (int found) { numberFound = found; });
                    const bool inputInUse = amplifier->devices().inputsInUseAtLastScan() > 0;

                    // The last action of the task. If the window is gone, the message loop has
                    // stopped or another state has taken over, the call is dropped.
                    completion.post ([numberFound, inputInUse, fromTroubleshooting] (WindowController& current)
                                     { finish (current, numberFound, fromTroubleshooting, inputInUse); });
                });
}

void ConnectingAppState::showScreen (Screens& screens)
{
    // The screen shown now stays; only the message screen's action button changes.
    auto& message = screens.screen<MessageScreenView>();
    message.showActionDisabled (connectingButtonText);
    screens.window().screenChanged (message);
}

void ConnectingAppState::clicked (Control control, WindowController& window)
{
    if (! clickedOnKeptScreen (control, window))
        AppState::clicked (control, window);
}

bool ConnectingAppState::clickedOnKeptScreen (Control control, WindowController& window)
{
    if (control == Control::troubleshooting)
    {
        window.requestState (std::make_unique<TroubleshootingAppState>());
        return true;
    }

    return TroubleshootingAppState::clickedOnPage (control, window) || ConnectedAppState::clickedOnConnectedScreen (control, window);
}

void ConnectingAppState::finish (WindowController& window, int numberFound, bool troubleshooting, bool inputInUse)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::unique_ptr<AppState> next;

    if (troubleshooting)
        next = std::make_unique<TroubleshootingAppState>();
    else
        next = std::make_unique<InitialAppState>();

    if (numberFound > 0)
    {
        // A device that could not be opened is left to the identification, which then says so.
        window.view().setTroubleshootingMode (troubleshooting);
        next = std::make_unique<ConnectedAppState>();
    }
    else if (inputInUse)
    {
        window.view().showToast (inputInUseToast, 4000);
    }
    else
    {
        window.view().showToast ("Can't detect any Orvik Amp. Please check the USB connection and try again.", 3000);
    }

    window.setState (std::move (next));
}
} // namespace ui
