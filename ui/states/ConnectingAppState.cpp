#include "ui/states/ConnectingAppState.h"

#include "ui/MainComponent.h"
#include "ui/states/ConnectedAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/TroubleshootingAppState.h"

namespace ui
{
void ConnectingAppState::enter (MainComponent& owner)
{
    // Stopped here rather than in the task: a monitoring tick between this entry and the task's
    // first step would otherwise scan on the message thread while the task scans.
    owner.amplifier().stopWatching();

    if (! troubleshooting)
        owner.post ([&owner] { owner.showConnectingScreen(); });

    completion = StateCompletion (owner);

    task.start ([this, amplifier = &owner.amplifier(), fromTroubleshooting = troubleshooting]
                {
                    const int numberFound = amplifier->scan();

                    // The last action of the task. If the window is gone, the message loop has
                    // stopped or another state has taken over, the call is dropped.
                    completion.post ([numberFound, fromTroubleshooting] (MainComponent& component)
                                     { finish (component, numberFound, fromTroubleshooting); });
                });
}

void ConnectingAppState::finish (MainComponent& owner, int numberFound, bool troubleshooting)
{
    std::unique_ptr<AppState> next;

    if (troubleshooting)
        next = std::make_unique<TroubleshootingAppState>();
    else
        next = std::make_unique<InitialAppState>();

    auto& amplifier = owner.amplifier();

    if (numberFound > 0 && amplifier.hasFoundAmplifier())
    {
        // A device that cannot be opened is left to the identification, which then says so.
        owner.setTroubleshootingMode (troubleshooting);
        amplifier.connectFirstFound();
        next = std::make_unique<ConnectedAppState>();
    }
    else
    {
        owner.showToast ("Can't detect any Orvik Amp. Please check the USB connection and try again.", 3000);
    }

    owner.setState (std::move (next));
}
} // namespace ui
