#include "ui/ClosePolicy.h"

#include "ui/states/AppState.h"
#include "update/AmplifierLink.h"

#include <juce_events/juce_events.h>

#include <utility>

namespace ui
{
ClosePolicy::ClosePolicy (update::AmplifierLink& amplifierToClose, std::function<void()> hide, std::function<void()> quitProgram)
    : amplifier (amplifierToClose), hideWindow (std::move (hide)), quit (std::move (quitProgram))
{
}

void ClosePolicy::close (const AppState& state)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Never over a partly written image: the amplifier stays in update mode for the next run.
    closeNow (state, state.sendsFarewellOnClose());
}

void ClosePolicy::closeAnyway (AppState& state)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state.asksBeforeClosing())
    {
        state.requestStop();
        closeNow (state, false);
    }
    else
    {
        close (state);
    }
}

void ClosePolicy::closeNow (const AppState& state, bool sayGoodbye)
{
    // "SetFwStatus" 1: the amplifier leaves update mode and runs its firmware again.
    if (sayGoodbye)
        amplifier.leaveUpdateModeIfSafe();

    amplifier.stopMonitoring();

    if (state.isBusy())
        hideWindow();
    else
        amplifier.disconnect();

    if (quit)
        quit();
}
} // namespace ui
