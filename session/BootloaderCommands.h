#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"
#include "session/ReplyWait.h"

#include <cstdint>
#include <functional>

namespace device
{
class AmplifierDevice;
}

/** The bootloader's exchanges with an amplifier: each sends one command and reads its reply.

    Every reply is read from the device's default slot, where the receive path puts all
    bootloader replies, and waited for at most replyTimeoutMs.

    A failed exchange carries the command's code (statusNotRead, statusNotWritten, infoNotRead,
    noAnswer) and says why in its context, in the words of the failure lines:
    "the request could not be sent", "no reply within 3000 ms, 2 other messages skipped" or
    "the reply was incomplete, 0 other messages skipped".
*/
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

/** The context of an exchange whose request the device did not take. */
inline constexpr char requestNotSent[] = "the request could not be sent";

/** Reads "GetFwStatus"'s answer: the status byte of the "RetFwStatus" that came, or
    statusNotRead. */
Result<uint8_t> getFwStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                             protocol::bootloader::MessageBuffer& replyBuffer, const ReadAsking& asking = {});

/** Sends "SetFwStatus" with value; no reply is awaited. Success when the device took the
    frame; statusNotWritten otherwise, and without sending for a value of 0x80 or more, which
    cannot travel raw. */
OperationResult setFwStatus (device::AmplifierDevice& device, uint8_t value, protocol::bootloader::MessageBuffer& sendBuffer);

/** Reads the battery record, or noAnswer. */
Result<protocol::bootloader::BattStatus> getBattStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                                                        protocol::bootloader::MessageBuffer& replyBuffer);

/** Reads the firmware-information record, or infoNotRead, handing its progress
    ("Sending GetFwInfo command", "Sent GetFwInfo command", "Cannot read RetFwInfo data!") to
    platform::reportLine; a request asked again is not announced again. */
Result<protocol::bootloader::FwInfo> getFwInfo (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                                                protocol::bootloader::MessageBuffer& replyBuffer, const ReadAsking& asking = {});

/** getFwInfo without the progress lines: for the checks the update makes of its own accord
    (which amplifier it is about to switch, what runs after the write), which add no lines
    to the console's report that support staff read. */
Result<protocol::bootloader::FwInfo> getFwInfoQuietly (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                                                       protocol::bootloader::MessageBuffer& replyBuffer);

/** Reads the battery record with "GetBattStatus" on device's default slot.

    Fails with noDevice for a null device, and with noAnswer for a request that could not be
    sent or a missing or unusable reply, its context "GetBattStatus: " and why (e.g. "no reply
    within 3000 ms, 0 other messages skipped"). */
Result<protocol::bootloader::BattStatus> readBatteryStatus (device::AmplifierDevice* device);

/** Reads the firmware-information record with "GetFwInfo" on device's default slot, handing
    getFwInfo's progress lines to platform::reportLine.

    Fails with noDevice for a null device, and with infoNotRead, context "GetFwInfo", for a
    request that could not be sent or a missing or unusable reply, the reason "GetFwInfo failed:
    " and why (e.g. "no reply within 3000 ms, 0 other messages skipped"). A caller that shows the
    versions anyway shows a zero record: "0.0.0.0" and "". */
Result<protocol::bootloader::FwInfo> readFirmwareInfo (device::AmplifierDevice* device);
} // namespace session
