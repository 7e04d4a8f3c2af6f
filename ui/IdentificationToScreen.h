#pragma once

namespace update
{
struct Identification;
}

namespace ui
{
class WindowController;

/** Shows what identifying the connected amplifier (identifyAmplifier) found, on the message
    thread: the "Wrong Device", "You're Up-to-Date" or Failed screen (after reporting the reason
    that says what failed, and offering the plan with what was read, so that the failure's details
    name it), or the connected screen with its rows and the plan of what is due (and, beside
    another amplifier of the model, the notice that the update would refuse), after
    which monitoring starts again. An amplifier found in update mode, or whose firmware status
    was never read, is marked on the window's amplifier link as possibly in update mode, so nothing tells it to
    run a flash that may hold half an image. */
void showIdentification (WindowController& window, const update::Identification& found);
} // namespace ui
