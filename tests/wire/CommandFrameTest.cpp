// Seven-bit packing and the numbered command frame.

#include "protocol/CommandFrame.h"
#include "protocol/SevenBits.h"

#include <gtest/gtest.h>


using Bytes = std::vector<uint8_t>;

namespace
{
// The buffer is eight bytes longer than packedSize promises and filled with 0xEE. If the encoder
// returns a length that is too large, filler ends up in the result, where it stands out because
// packed bytes stay below 0x80.
Bytes pack (const Bytes& input)
{
    Bytes output (static_cast<size_t> (protocol::packedSize (static_cast<int> (input.size()))) + 8, 0xEE);
    output.resize (static_cast<size_t> (protocol::encodeSevenBits (output.data(), input.data(), static_cast<int> (input.size()))));
    return output;
}

// Unpacking yields no more bytes than it is given, so this size is ample, and the filler again
// exposes a returned length that is too long.
Bytes unpack (const Bytes& input)
{
    Bytes output (input.size() + 8, 0xEE);
    output.resize (static_cast<size_t> (protocol::decodeSevenBits (input.data(), output.data(), static_cast<int> (input.size()))));
    return output;
}

/** The payload of a complete frame: the bytes between its header and F7, unpacked. */
Bytes framePayload (const Bytes& built)
{
    // The frame must be complete: end() - 1 drops its F7 without looking at it. A frame without
    // payload gives an empty range.
    return unpack (Bytes (built.begin() + protocol::frame::payloadOffset, built.end() - 1));
}

Bytes frame (uint8_t index, uint8_t kind, uint8_t command, const Bytes& payload)
{
    // Holds a frame for up to 889 payload bytes. An empty payload goes in as a null pointer with
    // length 0, so the empty cases also exercise that form.
    Bytes output (1024, 0xEE);
    const auto length = protocol::buildCommandFrame (index, kind, command, payload.empty() ? nullptr : payload.data(),
                                               static_cast<int> (payload.size()), output.data());
    output.resize (static_cast<size_t> (length));
    return output;
}
} // namespace

TEST (SevenBitPacking, PacksTheExamplesByteForByte)
{
    struct Case
    {
        Bytes raw, packed;
    };

    // Each group starts with a header that holds the top bits of up to seven data bytes, the first
    // in bit 0. In 0x81, 0x02, 0xFF the first and third have bit 7 set, so the header is 0x05 and
    // 0x01, 0x02, 0x7F follow. The ten-byte case opens a second group after seven bytes, where
    // 0x80 and 0x90 set bits 1 and 2, giving 0x06.
    const Case cases[] = {
        { { 0x81, 0x02, 0xFF }, { 0x05, 0x01, 0x02, 0x7F } },
        { { 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x90 },
          { 0x00, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x06, 0x7F, 0x00, 0x10 } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (pack (c.raw), c.packed);
        EXPECT_EQ (unpack (c.packed), c.raw);
    }
}

TEST (SevenBitPacking, SizesFollowTheGroupRule)
{
    struct Case
    {
        int raw, packed;
    };

    // The packed size is the raw size plus one header per started group of seven: 257 bytes make
    // 36 full groups and one of five, so 257 + 37 = 294.
    for (const auto& c : { Case { 0, 0 }, Case { 1, 2 }, Case { 7, 8 }, Case { 8, 10 }, Case { 14, 16 }, Case { 257, 294 } })
    {
        EXPECT_EQ (protocol::packedSize (c.raw), c.packed) << c.raw;
        EXPECT_EQ (static_cast<int> (pack (Bytes (static_cast<size_t> (c.raw), 0xAB)).size()), c.packed) << c.raw;
    }

    // The reverse: 294 is 36 groups of eight with six bytes left, one of them a header, so 36 * 7
    // + 5 = 257. A single byte can only be a header.
    EXPECT_EQ (protocol::unpackedSize (294), 257);
    EXPECT_EQ (protocol::unpackedSize (1), 0);
}

TEST (SevenBitPacking, UnpackingIgnoresALoneTrailingHeaderAndKeepsHighBitsOfDataBytes)
{
    // Nine packed bytes: a full group of eight, then a header with nothing behind it.
    EXPECT_EQ (unpack ({ 0x00, 1, 2, 3, 4, 5, 6, 7, 0x7F }).size(), 7u);
    // The header carries high bits for data bytes that do not follow, so nothing comes out.
    EXPECT_TRUE (unpack ({ 0x05 }).empty());
    // A data byte that arrives with bit 7 set passes through unchanged.
    EXPECT_EQ (unpack ({ 0x00, 0x81 }), (Bytes { 0x81 }));
}

TEST (SevenBitPacking, EveryByteValueSurvivesARoundTrip)
{
    Bytes all;

    for (int i = 0; i < 256; ++i)
        all.push_back (static_cast<uint8_t> (i));

    const auto packed = pack (all);

    // With bit 7 clear, a packed byte cannot be confused with the F0 and F7 that delimit a frame.
    for (auto byte : packed)
        EXPECT_LT (byte, 0x80);

    EXPECT_EQ (unpack (packed), all);
}

TEST (CommandFrame, BuildsTheExampleFrames)
{
    struct Case
    {
        uint8_t index, kind, command;
        Bytes payload, expected;
    };

    // The bytes run F0, 01, index, checksum, kind, command, packed payload, F7. The checksum is 0
    // in the four frames without payload although their index, kind and command differ, so those
    // three do not enter into it.
    const Case cases[] = {
        { 3, 0x02, 0x11, { 0x81, 0x02, 0xFF }, { 0xF0, 0x01, 0x03, 0x79, 0x02, 0x11, 0x05, 0x01, 0x02, 0x7F, 0xF7 } },
        { 0, 0x02, 0x12, {}, { 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 } },          // identify probe
        { 5, 0x09, 0x00, {}, { 0xF0, 0x01, 0x05, 0x00, 0x09, 0x00, 0xF7 } },          // MCU reset in slot 5
        { 1, 0x02, 0x11, {}, { 0xF0, 0x01, 0x01, 0x00, 0x02, 0x11, 0xF7 } },          // device name in slot 1
        { 2, 0x02, 0x23, {}, { 0xF0, 0x01, 0x02, 0x00, 0x02, 0x23, 0xF7 } },          // serial number in slot 2
    };

    for (const auto& c : cases)
    {
        const auto built = frame (c.index, c.kind, c.command, c.payload);
        EXPECT_EQ (built, c.expected);
        EXPECT_TRUE (protocol::isValidCommandFrame (built.data(), static_cast<int> (built.size())));

        // Unpacks the expected bytes rather than the built ones, which checks the table itself
        // independently of the builder.
        EXPECT_EQ (framePayload (c.expected), c.payload);
    }
}

TEST (CommandFrame, BuildingWithoutAnOutputWritesNothing)
{
    EXPECT_EQ (protocol::buildCommandFrame (0, 2, 0x12, nullptr, 0, nullptr), 0);
}

TEST (CommandFrame, ValidityChecksLengthEndsAndChecksumOnly)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool valid;
    };

    // Seven bytes, a frame without payload, is the shortest valid length. The wrong-checksum row
    // is the first example frame with 0x78 in place of 0x79.
    const Case cases[] = {
        { "probe", { 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 }, true },
        { "byte 1 other than 01", { 0xF0, 0x7E, 0x00, 0x00, 0x02, 0x12, 0xF7 }, true },
        { "index above 63", { 0xF0, 0x01, 0x70, 0x00, 0x02, 0x12, 0xF7 }, true },
        { "six bytes", { 0xF0, 0x01, 0x00, 0x00, 0x02, 0xF7 }, false },
        { "two bytes", { 0xF0, 0xF7 }, false },
        { "no F0", { 0xF1, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 }, false },
        { "no F7", { 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0x00 }, false },
        { "wrong checksum", { 0xF0, 0x01, 0x03, 0x78, 0x02, 0x11, 0x05, 0x01, 0x02, 0x7F, 0xF7 }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (protocol::isValidCommandFrame (c.bytes.data(), static_cast<int> (c.bytes.size())), c.valid) << c.what;

    // The length of 7 would be acceptable, so it is the null pointer that is refused.
    EXPECT_FALSE (protocol::isValidCommandFrame (nullptr, 7));
}

TEST (CommandFrame, FrameSizesFollowThePackedPayloadAndTheLargestFitsTheBuffers)
{
    // 0, 1, 7 and 8 lie at the edges of the seven-byte groups, and 889 is exactly 127 full groups:
    // 889 + 127 + 7 bytes of overhead = 1023.
    for (int n : { 0, 1, 7, 8, 100, 889 })
    {
        const Bytes payload (static_cast<size_t> (n), 0x99);
        const auto built = frame (0, 2, 0x11, payload);
        EXPECT_EQ (static_cast<int> (built.size()), protocol::frame::overhead + protocol::packedSize (n)) << n;
        EXPECT_EQ (protocol::unpackedSize (static_cast<int> (built.size()) - protocol::frame::overhead), n) << n;
        EXPECT_EQ (framePayload (built), payload) << n;
    }

    // 889 bytes is the largest payload whose frame fits the updater's 1024-byte buffers.
    EXPECT_LE (protocol::frame::overhead + protocol::packedSize (protocol::frame::maxPayloadSize), protocol::frame::maxFrameSize);
    // One byte more starts a 128th group: 890 + 128 + 7 = 1025.
    EXPECT_GT (protocol::frame::overhead + protocol::packedSize (protocol::frame::maxPayloadSize + 1), protocol::frame::maxFrameSize);
}
