#include "app/RepaintPump.h"

RepaintPump::RepaintPump (juce::Component& topLevelWindow) : window (topLevelWindow)
{
   #if JUCE_WINDOWS
    startTimer (20);
   #endif
}

RepaintPump::~RepaintPump()
{
    stopTimer();
}

void RepaintPump::timerCallback()
{
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}
