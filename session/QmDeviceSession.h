#pragma once

#include "session/OperationResult.h"

#include <cstdint>
#include <string>

namespace qmhw
{
class QmDevice;
}

namespace qm
{
/** The base of every exchange with the amplifier: built, run once on the current device,
    then read for its result and errorCode.

    A failed run leaves one of the session codes of ResultCode in errorCode and says where it
    failed in failureContext; result() gives both.
*/
class QmDeviceSession
{
public:
    virtual ~QmDeviceSession() = default;

    /** Reserves a slot, runs execute on it and releases it again, also when execute throws.
        A null device sets errorCode 8, no free slot errorCode 10 (context "reserved slot ...");
        both return false. */
    virtual bool run (qmhw::QmDevice* device);

    /** The exchange itself, on the slot that run reserved. */
    virtual bool execute (qmhw::QmDevice* device, int slot);

    int32_t timeoutMs = 3000;   ///< milliseconds allowed for an answer
    int32_t errorCode = codeNumber (ResultCode::ok);   ///< a ResultCode number; 0 until a run fails

    /** errorCode as a result, with failureContext. */
    OperationResult result() const { return OperationResult::fromNumber (errorCode, failureContext); }

    /** Where the last failure happened (the command, the chunk offset, the slot); empty when
        the session did not say. */
    std::string failureContext;

protected:
    /** The device's default slot, where bootloader replies arrive; -1 (with errorCode 8 for
        a null device, 10 and context "default slot ..." for a device without one) when there
        is none to use. */
    int defaultSlotOf (qmhw::QmDevice* device);

    /** Records a failure: errorCode becomes code's number, failureContext where. Returns false,
        so a failing step can end with return fail (...). */
    bool fail (ResultCode code, std::string where = {});
};
} // namespace qm
