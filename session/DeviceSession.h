#pragma once

#include "session/OperationResult.h"

#include <cstdint>
#include <string>

namespace device
{
class AmplifierDevice;
}

namespace session
{
/** The base of an exchange in numbered frames on a slot of its own: built, run once on the
    current device, then read for what it received.

    run returns the outcome: ok, or one of the session codes of ResultCode with where it failed
    (the command, the slot) as its context.
*/
class DeviceSession
{
public:
    virtual ~DeviceSession() = default;

    /** Reserves a slot, runs execute on it and releases it again however execute ends.
        A null device fails with noDevice, no free slot with noSlot (context "reserved slot ..."). */
    OperationResult run (device::AmplifierDevice* device);

    int32_t timeoutMs = 3000;   ///< milliseconds allowed for the answer

protected:
    /** The exchange itself, on the slot that run reserved for it; device is not null. */
    virtual OperationResult execute (device::AmplifierDevice* device, int slot) = 0;

    /** Shorthand for a failed outcome, so a failing step can end with return fail (...). */
    static OperationResult fail (ResultCode code, std::string where = {})
    {
        return OperationResult::failure (code, std::move (where));
    }
};
} // namespace session
