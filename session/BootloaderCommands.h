#pragma once

#include "protocol/BootloaderMessages.h"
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

/** Reads "GetFwStatus"'s answer: true and status when a "RetFwStatus" came. When given,
    outcome tells what the wait for the reply saw. */
bool getFwStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                  protocol::bootloader::MessageBuffer& replyBuffer, uint8_t& status, ReplyWaitOutcome* outcome = nullptr,
                  const ReadAsking& asking = {});

/** Sends "SetFwStatus" with value; no reply is awaited. True when the device took the
    frame; false without sending for a value of 0x80 or more, which cannot travel raw. */
bool setFwStatus (device::AmplifierDevice& device, uint8_t value, protocol::bootloader::MessageBuffer& sendBuffer);

/** Reads the battery record. The record is only changed on success. */
bool getBattStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                    protocol::bootloader::MessageBuffer& replyBuffer, protocol::bootloader::BattStatus& status);

/** Reads the firmware-information record, handing its progress ("Sending GetFwInfo command",
    "Sent GetFwInfo command", "Cannot read RetFwInfo data!") to protocol::reportLine; a
    request asked again is not announced again. The record is only changed on success. When
    given, outcome tells what the last wait saw. */
bool getFwInfo (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                protocol::bootloader::MessageBuffer& replyBuffer, protocol::bootloader::FwInfo& info, ReplyWaitOutcome* outcome = nullptr,
                const ReadAsking& asking = {});

/** getFwInfo without the progress lines: for the checks the update makes of its own accord
    (which amplifier it is about to switch, what runs after the write), so the console's
    report stays as support staff know it. */
bool getFwInfoQuietly (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                       protocol::bootloader::MessageBuffer& replyBuffer, protocol::bootloader::FwInfo& info, ReplyWaitOutcome* outcome = nullptr);
} // namespace session
