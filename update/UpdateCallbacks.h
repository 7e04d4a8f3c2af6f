#pragma once

#include <functional>

/** The callbacks through which a caller paces and stops the update steps. */
namespace update
{
/** Sleeps the calling thread for the given milliseconds. */
using SleepFunction = std::function<void (int milliseconds)>;

/** True once the caller wants the work to stop at its next safe point. */
using StopCheck = std::function<bool()>;
} // namespace update
