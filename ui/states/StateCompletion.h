#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace ui
{
class WindowController;

/** Brings the result of a state's background work back to the message thread, for that state
    only.

    Made by a state's entry action (on the message thread), it remembers the window controller and the token
    of the state that is current right then. post() may be called from any thread: the completion
    runs later on the message thread, and only if the window still exists and that same state is
    still current. A click or a monitoring tick that replaced the state in between thus makes the
    late result a no-op instead of letting it overwrite the newer screen.
*/
class StateCompletion
{
public:
    /** Bound to nothing: post() drops everything. */
    StateCompletion() = default;

    /** Message thread: binds to owner and its current state. */
    explicit StateCompletion (WindowController& window);

    /** Any thread: queues completion for the message thread (see the class comment). */
    void post (std::function<void (WindowController&)> completion) const;

    /** Message thread: true while the window exists and the bound state is still current. */
    bool isStillCurrent() const;

    /** For tests that make a click land between a task's end and its posted result: when set,
        called on the message thread right before a posted result checks its state. */
    static std::function<void()>& hookBeforeDelivery();

private:
    juce::WeakReference<WindowController> owner;
    uint64_t stateToken = 0;
};
} // namespace ui
