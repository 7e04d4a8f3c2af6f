#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace app
{
/** Keeps a window's repaints flowing on Windows when the display gives no refresh signal.

    On Windows the framework holds a window's repaints back until the display's vertical blank,
    which it waits for through DXGI. Where DXGI has no output for the window's monitor (remote
    sessions, basic display drivers, Wine) that signal never comes and the window would stop
    updating after its first paint: the updater would look frozen on its first screen. So every
    20 ms the pending repaints are handed to the system directly. Elsewhere it does nothing.
*/
class RepaintPump : private juce::Timer
{
public:
    explicit RepaintPump (juce::Component& topLevelWindow);
    ~RepaintPump() override;

private:
    void timerCallback() override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (RepaintPump)
};
} // namespace app
