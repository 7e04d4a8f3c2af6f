// Feeds arbitrary bytes from the amplifier into the bootloader requests (status, information
// and battery records, a chunk's acknowledgement) and the record decoders.

#include "session/Bootloader.h"
#include "session/ReplyWait.h"
#include "protocol/SevenBits.h"
#include "support/DeviceWithoutTransport.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> namedMessage (const char* name, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> message { 0xF0 };
    message.insert (message.end(), name, name + std::strlen (name));
    message.insert (message.end(), payload.begin(), payload.end());
    message.push_back (0xF7);
    return message;
}

std::vector<uint8_t> packedRecord (int size)
{
    std::vector<uint8_t> record (static_cast<size_t> (size), 0x5A), packed (static_cast<size_t> (protocol::packedSize (size)));
    protocol::encodeSevenBits (packed.data(), record.data(), size);
    return packed;
}

void deliver (device::AmplifierDevice& device, const std::vector<uint8_t>& message)
{
    device.onBytesReceived (message.data(), static_cast<int> (message.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    testsupport::DeviceWithoutTransport device;
    const auto slot = device.defaultSlot();

    // The amplifier's bytes first, then one sound reply of each kind, so every wait ends at
    // once instead of running into its time-out. The filler in between completes whatever the
    // bytes left unfinished (a control change takes the next two bytes, an open F0 the next
    // F7), so the sound replies arrive whole.
    device.onBytesReceived (data, static_cast<int> (size));
    deliver (device, { 0x00, 0x00, 0xF0, 0xF7 });
    deliver (device, namedMessage ("RetFwStatus", { 1 }));
    deliver (device, namedMessage ("RetFwInfo", packedRecord (protocol::bootloader::FwInfo::size)));
    deliver (device, namedMessage ("RetBattStatus", packedRecord (protocol::bootloader::BattStatus::size)));
    deliver (device, namedMessage ("RetWriteFlash", { 0, 2, 0, 0, 1 }));

    protocol::bootloader::MessageBuffer sendBuffer {}, replyBuffer {};
    session::Bootloader bootloader (&device);
    bootloader.readStatus();
    bootloader.readInformation();
    bootloader.readBattery();

    // The acknowledgement of the chunk at offset 256 (groups 00 02 00 00).
    const uint8_t image[300] = {};
    protocol::bootloader::buildWriteFlashFrame (image, sizeof (image), 256, sendBuffer);
    const auto ack = session::waitForReply (device, slot, replyBuffer, "RetWriteFlash",
        [&sendBuffer] (const uint8_t* reply, int length) { return protocol::bootloader::acknowledgesChunk (reply, length, sendBuffer); },
        { 1, 1 });

    if (ack.received() && ! protocol::bootloader::acknowledgesChunk (replyBuffer.data(), *ack.length, sendBuffer))
        std::abort();

    // The record decoders take any bytes of their size.
    if (size >= static_cast<size_t> (protocol::bootloader::FwInfo::size))
    {
        const auto decoded = protocol::bootloader::FwInfo::fromBytes (data);
        uint8_t again[protocol::bootloader::FwInfo::size];
        decoded.toBytes (again);

        if (std::memcmp (again, data, sizeof (again)) != 0)
            std::abort();

        (void) decoded.mcuVersionText();
        (void) decoded.btVersionText();
    }

    if (size >= static_cast<size_t> (protocol::bootloader::BattStatus::size))
        (void) protocol::bootloader::BattStatus::fromBytes (data);

    return 0;
}
