#include "tools/emulator/NoiseGenerator.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

namespace emulator
{
std::vector<Bytes> NoiseGenerator::packetsBefore (uint8_t replySlot, bool replyIsFwStatus, uint8_t currentStatus)
{
    static const uint8_t junkText[] = { 'n', 'o', 'i', 's', 'e' };
    constexpr auto kind = protocol::byteOf (protocol::FrameKind::answer);
    constexpr auto command = protocol::byteOf (protocol::FrameCommand::deviceName);

    std::vector<Bytes> packets {
        { 0xB0, 0x07, 0x64 }, // control change: volume
        { 0x90, 0x3C, 0x40 }, // note on
        { 0x01, 0x02, 0x03 }, // stray data bytes
    };

    // A frame for the very slot that waits for the reply, but with a broken checksum:
    // a receiver that does not check it would take this as the answer.
    Bytes broken (protocol::frame::overhead + protocol::packedSize (sizeof (junkText)));
    broken.resize (static_cast<size_t> (protocol::buildCommandFrame (replySlot, kind, command, junkText,
                                                              sizeof (junkText), broken.data())));
    broken[protocol::frame::checksumOffset] ^= 0x01;
    packets.push_back (broken);

    Bytes stray (broken.size());
    protocol::buildCommandFrame (straySlot, kind, command, junkText, sizeof (junkText), stray.data());
    packets.push_back (stray);

    // A stale status reply; it carries the current status, so it misleads no one who reads it.
    if (! replyIsFwStatus)
        packets.push_back (bootloaderwire::retFwStatus (currentStatus));

    return packets;
}
} // namespace emulator
