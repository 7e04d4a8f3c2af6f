// The answer to the identify probe, read into an amplifier's identity.

#include "device/IdentifyReply.h"

#include <gtest/gtest.h>

#include <vector>

TEST (IdentifyReply, TheIdentityIsTheFirstFourPayloadBytesAndTheReplysLength)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> reply;
        bool accepted;
        std::array<uint8_t, 8> id;
    };

    // The byte before the kind is the XOR of what lies between 0x12 and F7: 0x00 ^ 0x4F ^ 0x47 ^
    // 0x01 ^ 0x00 = 0x09, so the row with 0x08 is refused. The identity copies the bytes from
    // index 7 on and holds the reply's whole length, 12 or 9, at index 4.
    const std::vector<Case> cases {
        { "the virtual amplifier's answer", { 0xF0, 0x01, 0x00, 0x09, 0x03, 0x12, 0x00, 0x4F, 0x47, 0x01, 0x00, 0xF7 }, true,
          { 0x4F, 0x47, 0x01, 0x00, 12, 0, 0, 0 } },
        { "a short payload leaves zeros", { 0xF0, 0x01, 0x00, 0x4F, 0x03, 0x12, 0x00, 0x4F, 0xF7 }, true,
          { 0x4F, 0, 0, 0, 9, 0, 0, 0 } },
        { "the probe itself (kind 2)", { 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 }, false, {} },
        { "another command", { 0xF0, 0x01, 0x00, 0x00, 0x03, 0x11, 0xF7 }, false, {} },
        { "a wrong checksum", { 0xF0, 0x01, 0x00, 0x08, 0x03, 0x12, 0x00, 0x4F, 0x47, 0x01, 0x00, 0xF7 }, false, {} },
        { "cut short", { 0xF0, 0x01, 0x00 }, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device::DeviceId id;
        // No expected identity contains 0xEE, so the zeros after a short payload must come from
        // the call itself, and a refused reply is seen to leave the first byte alone.
        id.bytes.fill (0xEE);

        EXPECT_EQ (device::readIdentifyReply (c.reply.data(), static_cast<int> (c.reply.size()), id), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (id.bytes, c.id);
        }
        else
        {
            EXPECT_EQ (id.bytes[0], 0xEE);
        }
    }
}
