#pragma once

namespace bluetoothfw
{
/** The events the Bluetooth module's download library reports to the callback given
    to CProduction::Initialize, (event, second, value, fourth), from its own thread. */
enum class ControllerEvent : int
{
    /** The module's state; value 1 = it answered and is ready for a download. */
    moduleState = 1,

    /** A download failed; the zero-terminated UTF-16 text's address travels in the value and,
        where pointers are wider than it, its upper 32 bits in the second argument. An end event follows. */
    error = 6,

    /** Download progress; value = percent, 0 to 100. */
    progress = 7,

    /** The download is over; value 0 = the module was flashed, anything else a failure code. */
    end = 9
};

/** The module-state value of a module that answered and is ready. */
constexpr unsigned int moduleReady = 1;
} // namespace bluetoothfw
