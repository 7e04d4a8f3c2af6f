#pragma once

#include <functional>

namespace update
{
class AmplifierLink;
}

namespace ui
{
class AppState;

/** How the window closes once nobody needs to be asked (an update run asks first: see
    AppState::asksBeforeClosing).

    Closing says the farewell "SetFwStatus" 1 to a connected amplifier when the state allows it
    and the amplifier is not, or may not be, in update mode; stops monitoring the ports; lets the
    amplifier go, unless a task still uses it (that task holds its own reference and ends at its
    next safe point: the window is only hidden, and the amplifier is let go once the window and
    the task are gone); and quits. It never waits for a task. Message thread only. */
class ClosePolicy
{
public:
    /** hideWindow hides the window while a task ends; quit ends the program. */
    ClosePolicy (update::AmplifierLink& amplifier, std::function<void()> hideWindow, std::function<void()> quit);

    /** Closes at once, in a state that does not ask. */
    void close (const AppState& state);

    /** "Close Anyway": stops the update run at its next safe point and closes without the
        farewell. A run that has ended while the question was open makes this a plain close. */
    void closeAnyway (AppState& state);

private:
    void closeNow (const AppState& state, bool sayGoodbye);

    update::AmplifierLink& amplifier;
    std::function<void()> hideWindow;
    std::function<void()> quit;
};
} // namespace ui
