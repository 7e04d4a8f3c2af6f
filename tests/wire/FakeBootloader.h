#pragma once

// The amplifier's bootloader for the wire tests: answers status, information and WriteFlash
// requests on a ScriptedDevice and keeps what was flashed.

#include "protocol/BootloaderMessages.h"
#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace wiretest
{
/** The amplifier's bootloader as an update meets it: answers status, information and
    WriteFlash requests and keeps what was flashed. */
struct FakeBootloader
{
    uint8_t status = 1;
    protocol::bootloader::FwInfo info;
    std::vector<uint8_t> acks;           ///< write status per WriteFlash received; 1 after the list
    std::vector<Bytes> beforeEachAck;    ///< sent ahead of every acknowledgement
    std::set<int> silentAt;              ///< WriteFlash numbers (from 0) left without acknowledgement
    std::set<int> duplicateAt;           ///< WriteFlash numbers acknowledged twice
    bool staleBeforeEachAck = false;     ///< repeat the previous chunk's acknowledgement first
    std::function<void (ScriptedDevice&)> onSilence; ///< called instead of an acknowledgement
    std::function<bool (const Bytes&)> ignore;       ///< requests left without an answer
    std::vector<uint8_t> flash;
    std::vector<uint8_t> statusWrites;
    int writeFlashCount = 0;
    bool blockSumsRight = true;

    // After "SetFwStatus": 0 enters update mode; 1 starts the image in flash (a bootloader
    // that refuses it stays in update mode) and then reports the version in its block.
    bool entersUpdateMode = true;   ///< false: "SetFwStatus" 0 leaves it running its firmware
    bool startsImage = true;
    bool takesImageVersion = true;
    std::optional<protocol::bootloader::FwInfo> infoInUpdateMode;   ///< what answers after the switch, if another device
    std::optional<protocol::bootloader::FwInfo> infoAfterUpdate;    ///< what answers after the update, if another device
    bool silentAfterUpdate = false;                       ///< no answers at all after status 1

    // The serial-number request (a numbered frame), answered in every mode.
    std::string serialNumber = "OG26A0000001";            ///< empty: never answered
    std::optional<std::string> serialInUpdateMode;        ///< what answers after the switch, if another device
    std::optional<std::string> serialAfterUpdate;         ///< what answers after the update, if another device
    int serialRequests = 0;

    void attach (ScriptedDevice& device)
    {
        device.responder = [this] (ScriptedDevice& d, const Bytes& message) { answer (d, message); };
    }

    void answer (ScriptedDevice& device, const Bytes& message)
    {
        if (silentAfterUpdate && ! statusWrites.empty() && statusWrites.back() == 1)
            return;

        if (ignore && ignore (message))
            return;

        if (startsWithName (message, "GetFwStatus"))
            device.deliver (asciiMessage ("RetFwStatus", { status }));
        else if (startsWithName (message, "SetFwStatus"))
            setStatus (message[12]);
        else if (startsWithName (message, "GetFwInfo"))
            device.deliver (fwInfoReply (info));
        else if (startsWithName (message, "WriteFlash"))
            writeChunk (device, message);
        else if (isSerialNumberRequest (message))
            answerSerialNumber (device, message[2]);
    }

    static bool isSerialNumberRequest (const Bytes& message)
    {
        return message.size() >= 7 && message[1] == 0x01 && message[4] == protocol::byteOf (protocol::FrameKind::request)
            && message[5] == protocol::byteOf (protocol::FrameCommand::serialNumber);
    }

    void answerSerialNumber (ScriptedDevice& device, uint8_t index)
    {
        ++serialRequests;

        if (serialNumber.empty())
            return;

        uint8_t frame[1024];
        const auto length = protocol::buildCommandFrame (index, protocol::byteOf (protocol::FrameKind::request),
                                                         protocol::byteOf (protocol::FrameCommand::serialNumber),
                                                         reinterpret_cast<const uint8_t*> (serialNumber.data()),
                                                         static_cast<int> (serialNumber.size()), frame);
        device.deliver (Bytes (frame, frame + length));
    }

    void setStatus (uint8_t value)
    {
        statusWrites.push_back (value);
        status = value == 1 && ! startsImage ? 0 : value == 0 && ! entersUpdateMode ? 1 : value;

        if (value == 0 && infoInUpdateMode)
            info = *infoInUpdateMode;

        if (value == 0 && serialInUpdateMode)
            serialNumber = *serialInUpdateMode;

        if (value == 1 && serialAfterUpdate)
            serialNumber = *serialAfterUpdate;

        if (value == 1 && startsImage && takesImageVersion && flash.size() >= 1036)
            std::copy (flash.begin() + 1032, flash.begin() + 1036, info.fwVersion.begin());

        if (value == 1 && infoAfterUpdate)
            info = *infoAfterUpdate;
    }

    void writeChunk (ScriptedDevice& device, const Bytes& frame)
    {
        EXPECT_EQ (frame.size(), 310u);
        const auto offset = static_cast<size_t> (frame[11] | (frame[12] << 7) | (frame[13] << 14) | (frame[14] << 21));
        uint8_t block[300] = {};
        protocol::decodeSevenBits (frame.data() + 15, block, 294);

        unsigned sum = 0;

        for (int i = 0; i < 256; ++i)
            sum += block[i];

        blockSumsRight = blockSumsRight && (sum & 0xFF) == block[256];

        if (flash.size() < offset + 256)
            flash.resize (offset + 256);

        std::copy (block, block + 256, flash.begin() + static_cast<std::ptrdiff_t> (offset));

        const auto number = writeFlashCount++;
        const auto index = static_cast<size_t> (number);

        if (silentAt.count (number) != 0)
        {
            if (onSilence)
                onSilence (device);

            return;
        }

        for (auto& message : beforeEachAck)
            device.deliver (message);

        if (staleBeforeEachAck && offset >= 256)
            device.deliver (writeFlashReply (1, static_cast<uint32_t> (offset - 256)));

        const auto ack = writeFlashReply (index < acks.size() ? acks[index] : 1, static_cast<uint32_t> (offset));
        device.deliver (ack);

        if (duplicateAt.count (number) != 0)
            device.deliver (ack);
    }
};

/** size bytes of a pattern that differs from byte to byte and from chunk to chunk. */
inline std::vector<uint8_t> testImage (size_t size)
{
    std::vector<uint8_t> image (size);

    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t> (i * 31 + 7);

    return image;
}
} // namespace wiretest
