/*
 * Runs a 20 ms timer, only where the platform asks for it, that flushes the window's pending
 * repaints.
 */
#include "app/RepaintPump.h"

#include "platform/Platform.h"

namespace app
{
RepaintPump::RepaintPump (juce::Component& topLevelWindow) : window (topLevelWindow)
{
    if (platform::repaintsWaitForVerticalBlank())
        startTimer (20);
}

RepaintPump::~RepaintPump()
{
    stopTimer();
}

void RepaintPump::timerCallback()
{
    // The peer is null while the window is not on the desktop.
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}
} // namespace app
