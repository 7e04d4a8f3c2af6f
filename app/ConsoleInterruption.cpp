/*
 * Turns a caught interruption into a stop answer or, once held, one notice on standard error.
 */
#include "app/ConsoleInterruption.h"

#include <iostream>
#include <utility>

namespace app
{
bool ConsoleInterruption::stopRequested()
{
    if (! catcher.caught())
        return false;

    // An interruption caught before holdFrom() but first seen after it is held too.
    if (! held)
        return true;

    if (! saidHeld)
    {
        saidHeld = true;
        std::cerr << heldLine << std::endl;
    }

    return false;
}

update::StopCheck ConsoleInterruption::stopCheck()
{
    return [this] { return stopRequested(); };
}

void ConsoleInterruption::holdFrom (std::string line)
{
    heldLine = std::move (line);
    held = true;
}
} // namespace app
