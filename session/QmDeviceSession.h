#pragma once

#include <cstdint>

namespace qmhw
{
class QmDevice;
}

namespace qm
{
/** The base of every exchange with the amplifier: built, run once on the current device,
    then read for its result and errorCode.

    Result codes left in errorCode by a failed run:
    0 none, 1 no answer to a reset, 2 a reset answer of the wrong kind, 8 no device,
    10 no slot, 11 firmware status not read, 12 firmware status not written,
    13 device did not come back after the switch to update mode, 14 firmware information
    not read, 15 image file unusable, 16 writing the flash failed.
*/
class QmDeviceSession
{
public:
    enum ErrorCode : int32_t
    {
        noError = 0,
        resetNoAnswer = 1,
        resetWrongAnswer = 2,
        noDevice = 8,
        noSlot = 10,
        statusNotRead = 11,
        statusNotWritten = 12,
        deviceNotBack = 13,
        infoNotRead = 14,
        imageUnusable = 15,
        flashWriteFailed = 16,
        stoppedOnRequest = 17   ///< the caller asked the run to stop (the window is closing)
    };

    virtual ~QmDeviceSession() = default;

    /** Reserves a slot, runs execute on it and releases it again, also when execute throws.
        A null device sets errorCode 8, no free slot errorCode 10; both return false. */
    virtual bool run (qmhw::QmDevice* device);

    /** The exchange itself, on the slot that run reserved. */
    virtual bool execute (qmhw::QmDevice* device, int slot);

    int32_t timeoutMs = 3000;   ///< milliseconds allowed for an answer
    int32_t errorCode = noError;

protected:
    /** The device's default slot, where bootloader replies arrive; -1 (with errorCode 8 for
        a null device, 10 for a device without one) when there is none to use. */
    int defaultSlotOf (qmhw::QmDevice* device);
};
} // namespace qm
