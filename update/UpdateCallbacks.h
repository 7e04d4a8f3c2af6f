#pragma once

#include "session/Pacing.h"

/** The names through which a caller paces and stops the update steps: those of session::Pacing. */
namespace update
{
/** Sleeps the calling thread for the given milliseconds. */
using SleepFunction = session::Pacing::Sleep;

/** True once the caller wants the work to stop at its next safe point. */
using StopCheck = session::Pacing::StopCheck;
} // namespace update
