#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/BootloaderListener.h"
#include "session/OperationResult.h"
#include "session/ReplyWait.h"

#include <cstdint>
#include <functional>

namespace device
{
class AmplifierDevice;
}

namespace session
{
/** How a read is asked: how long each wait for the reply may take, and whether to send the
    request once more after a wait that saw no reply. Asking again is safe for reads only: the
    first request to an amplifier that has just come back may reach it before it listens. */
struct ReadAsking
{
    ReplyWaitLimits limits;
    std::function<bool()> askAgain; ///< called after each unanswered wait; empty: ask once
};

/** What a failure says when the device did not take the request. */
inline constexpr char requestNotSent[] = "the request could not be sent";

/** The bootloader of one amplifier: each call sends one command and, for a read, waits for its
    reply on the device's default slot, where the receive path puts every bootloader reply, at
    most replyTimeoutMs per wait unless asked otherwise. The object carries its own send and
    reply buffers; one exchange at a time.

    A failed exchange carries the command's code (noDevice for a null device; statusNotRead,
    statusNotWritten, infoNotRead, noAnswer), says why in its context, in the words of the
    failure lines ("the request could not be sent", "no reply within 3000 ms, 2 other messages
    skipped", "the reply was incomplete, 0 other messages skipped"), and its reason is the whole
    line "GetFwInfo failed: " and why.

    The listener, when given, hears every exchange (BootloaderListener); without one nothing is
    said. */
class Bootloader
{
public:
    explicit Bootloader (device::AmplifierDevice* device, BootloaderListener* listener = nullptr);

    /** "GetFwStatus": the status byte of the "RetFwStatus" that came (a reply cut off before
        it carries none), or statusNotRead. */
    Result<uint8_t> readStatus (const ReadAsking& asking = {});

    /** "SetFwStatus" with value; no reply is awaited. Success when the device took the frame;
        statusNotWritten otherwise, and without sending for a value of 0x80 or more, which
        cannot travel raw. */
    OperationResult writeStatus (uint8_t value);

    /** "GetFwInfo": the firmware-information record, or infoNotRead. A caller that shows the
        versions anyway shows a zero record: "0.0.0.0" and "". */
    Result<protocol::bootloader::FwInfo> readInformation (const ReadAsking& asking = {});

    /** "GetBattStatus": the battery record, or noAnswer. */
    Result<protocol::bootloader::BattStatus> readBattery (const ReadAsking& asking = {});

private:
    /** How one request and the waits for its reply ended. */
    struct Exchange
    {
        bool sent = false;            ///< false: the device did not take the (last) request
        bool everSent = false;        ///< the device took the request at least once
        ReplyWaitOutcome lastWait;    ///< what the last wait saw, when the request was sent

        bool answered() const noexcept { return sent && lastWait.received(); }
        int length() const noexcept { return *lastWait.length; }
    };

    /** Sends command (length bytes in sendBuffer) and waits for its answer, sending it again
        while asking.askAgain wants after a wait that saw no reply; the listener hears it. */
    Exchange exchange (protocol::BootloaderCommand command, int length, const ReadAsking& asking);

    /** Sends command and reads the Record it answers with, packed from recordStart on. */
    template <typename Record>
    Result<Record> readRecord (protocol::BootloaderCommand command, ResultCode code, int recordStart, const ReadAsking& asking);

    /** The failure of command: code, why in the context, the whole line in the reason. */
    static OperationResult failed (protocol::BootloaderCommand command, ResultCode code, const std::string& why);

    /** Why exchange ended without a usable reply. */
    static std::string whyUnanswered (const Exchange& exchange);

    /** Tells the listener, if any, that the reply to command could not be read, and returns the failure. */
    OperationResult unreadable (protocol::BootloaderCommand command, ResultCode code, const Exchange& exchange);

    device::AmplifierDevice* device;
    BootloaderListener* listener;
    protocol::bootloader::MessageBuffer sendBuffer {};
    protocol::bootloader::MessageBuffer replyBuffer {};
};
} // namespace session
