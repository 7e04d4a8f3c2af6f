/*
 * Keeps the system awake through the calling thread's execution state.
 */
#include "platform/SystemAwake.h"

#include <windows.h>

namespace platform
{
SystemAwake::SystemAwake()
{
    SetThreadExecutionState (ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

SystemAwake::~SystemAwake()
{
    // ES_CONTINUOUS alone withdraws the standing request.
    SetThreadExecutionState (ES_CONTINUOUS);
}
} // namespace platform
