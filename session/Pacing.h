#pragma once

#include <cstdint>
#include <functional>

namespace session
{
/** How work that waits on the amplifier sleeps, tells the time and learns that it is to stop.
    Every member may stay empty: the real sleep, the real steady clock, and never stop. The
    chunk writer, the MCU update and the re-open after a mode switch all wait with one. */
struct Pacing
{
    /** Sleeps the calling thread for the given milliseconds. */
    using Sleep = std::function<void (int milliseconds)>;

    /** A steady clock in milliseconds. */
    using Clock = std::function<int64_t()>;

    /** True once the caller wants the work to stop at its next safe point. */
    using StopCheck = std::function<bool()>;

    Sleep sleep;         ///< empty: the real sleep
    Clock clock;         ///< empty: the real steady clock
    StopCheck stopCheck; ///< empty: never

    /** Sleeps with sleep; does nothing for 0 or less. */
    void sleepFor (int milliseconds) const;

    /** The clock now, in milliseconds. */
    int64_t nowMs() const;

    /** True once stopCheck asks to stop. */
    bool stopRequested() const { return stopCheck && stopCheck(); }
};
} // namespace session
