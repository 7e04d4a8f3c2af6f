#pragma once

#include <cstdint>

namespace session
{
/** A failure code the Bluetooth module reported itself when it ended its download. The number
    is the module's, not one of ours (session::ResultCode), even when it equals one: a module
    code 18 is no wrong amplifier. Never 0, the module's success. */
struct ModuleCode
{
    int32_t number = 0;

    friend bool operator== (ModuleCode a, ModuleCode b) noexcept { return a.number == b.number; }
    friend bool operator!= (ModuleCode a, ModuleCode b) noexcept { return a.number != b.number; }
};
} // namespace session
