/*
 * Carries out a factory reset as one request frame and one read on the slot that run reserved,
 * judging the answer by its kind byte alone. Both failure contexts open with the text from
 * describeReset.
 */
#include "session/FactoryResetSession.h"

#include "device/AmplifierDevice.h"
#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"

#include <array>
#include <cstdio>
#include <string>

namespace session
{
std::string FactoryResetSession::describeReset (int slot) const
{
    // A target other than the two named ones is not rejected by execute, so it is shown by number:
    // 5 gives "target 5".
    const auto what = resetTarget == resetBluetooth ? std::string ("Bluetooth module")
                    : resetTarget == resetMcu       ? std::string ("MCU")
                                                    : "target " + std::to_string (resetTarget);
    return "factory reset of the " + what + " on slot " + std::to_string (slot);
}

OperationResult FactoryResetSession::execute (device::AmplifierDevice* device, int slot)
{
    std::array<uint8_t, protocol::frame::maxFrameSize> request {};
    const auto length = protocol::buildCommandFrame (static_cast<uint8_t> (slot), protocol::byteOf (protocol::FrameKind::resetRequest), resetTarget,
                                           nullptr, 0, request.data());

    // A send that fails shows up as the missing answer.
    device->send (request.data(), length);

    std::array<uint8_t, protocol::frame::maxFrameSize> answer {};

    const auto read = device->read (slot, answer.data(), static_cast<int> (answer.size()), timeoutMs);

    // A read without a result and one of zero length both count as no answer, reported with code
    // resetNoAnswer.
    if (! read || *read == 0)
        return fail (ResultCode::resetNoAnswer, describeReset (slot) + ": no answer within " + std::to_string (timeoutMs) + " ms");

    // Only the kind counts; an answer too short to have one reads as the cleared zero.
    if (answer[protocol::frame::kindOffset] != protocol::byteOf (protocol::FrameKind::resetAnswer))
    {
        // One byte prints as four characters plus the terminator, so eight are enough: 9 gives
        // "0x09".
        char kind[8];
        std::snprintf (kind, sizeof (kind), "0x%02x", static_cast<unsigned> (answer[protocol::frame::kindOffset]));
        return fail (ResultCode::resetWrongAnswer, describeReset (slot) + ": an answer of kind " + kind);
    }

    return OperationResult::success();
}
} // namespace session
