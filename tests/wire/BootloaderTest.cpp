/*
 * Exercises the bootloader exchange from both ends: which bytes a request puts on the wire, and
 * how replies turn into values or failures. A session::Bootloader is built on a ScriptedDevice,
 * which records what was sent in `sent` and hands back messages queued with deliver(), either
 * before the request or by its responder during it. Reads look for a reply by name and pass over
 * others, so several tests queue their replies first and need no responder. The remaining tests
 * call the protocol functions directly on byte buffers: classification, the WriteFlash frame and
 * the version texts.
 */
#include "session/Bootloader.h"
#include "protocol/CommandFrame.h"
#include "protocol/ReceivedMessage.h"
#include "protocol/SevenBits.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

using namespace wiretest;

namespace
{
/** Answers every request with the given messages, in order, once. */
ScriptedDevice::Responder replyWith (std::vector<Bytes> replies)
{
    // The messages are captured by value, so the responder stays usable after replyWith has
    // returned. The request itself is ignored: whatever was sent, the whole list is delivered
    // again.
    return [replies] (ScriptedDevice& device, const Bytes&)
    {
        for (auto& reply : replies)
            device.deliver (reply);
    };
}

} // namespace

//==============================================================================
TEST (BootloaderCommands, EachCommandGoesOutAsItsNameBetweenF0AndF7)
{
    struct Case
    {
        const char* name;
        // The result of the call is dropped; only the frame left in device.sent matters here.
        std::function<void (ScriptedDevice&)> call;
        Bytes expected;
    };

    const std::vector<Case> cases {
        { "GetFwStatus", [] (ScriptedDevice& d) { session::Bootloader (&d).readStatus(); },
          asciiMessage ("GetFwStatus") },
        { "SetFwStatus 2", [] (ScriptedDevice& d) { session::Bootloader (&d).writeStatus (2); },
          asciiMessage ("SetFwStatus", { 0x02 }) },
        { "GetBattStatus", [] (ScriptedDevice& d) { session::Bootloader (&d).readBattery(); },
          asciiMessage ("GetBattStatus") },
        { "GetFwInfo", [] (ScriptedDevice& d) { session::Bootloader (&d).readInformation(); },
          asciiMessage ("GetFwInfo") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedDevice device;
        // All three replies are delivered for any request, so one responder serves every row: each
        // read finds the one with its name and skips those ahead of it.
        device.responder = replyWith ({ asciiMessage ("RetFwStatus", { 1 }), battStatusReply ({}), fwInfoReply ({}) });
        c.call (device);
        // Exactly one frame per call: a retry or an extra query before the command would fail
        // here. The device is new for each row, so the count starts at zero.
        ASSERT_EQ (device.sent.size(), 1u);
        EXPECT_EQ (device.sent[0], c.expected);
    }

    // Length is the name plus F0 and F7, and one more for a raw value: 11 + 2 = 13 for
    // GetFwStatus, 11 + 1 + 2 = 14 for SetFwStatus with its value.
    EXPECT_EQ (asciiMessage ("GetFwStatus").size(), 13u);
    EXPECT_EQ (asciiMessage ("SetFwStatus", { 2 }).size(), 14u);
    EXPECT_EQ (asciiMessage ("GetBattStatus").size(), 15u);
    EXPECT_EQ (asciiMessage ("GetFwInfo").size(), 11u);
}

TEST (BootloaderCommands, SetFwStatusReportsWhetherTheDeviceTookTheFrame)
{
    ScriptedDevice device;
    // No reply is queued and no responder is set, yet the write succeeds: success means that the
    // device accepted the frame, not that it answered.
    EXPECT_TRUE (session::Bootloader (&device).writeStatus (1).succeeded());

    device.refuseSend = [] (const Bytes&) { return true; };
    const auto refused = session::Bootloader (&device).writeStatus (1);
    EXPECT_EQ (refused.code, session::ResultCode::statusNotWritten);
    EXPECT_EQ (refused.context, "the request could not be sent");
}

TEST (BootloaderCommands, SetFwStatusRefusesAValueThatCannotTravelRaw)
{
    ScriptedDevice device;
    // 0x80 has its top bit set, and bytes between F0 and F7 must stay below 0x80 in MIDI. The
    // value is sent without seven-bit packing, so 127 is the largest that fits; larger ones are
    // refused before anything is sent.
    const auto refused = session::Bootloader (&device).writeStatus (0x80);
    EXPECT_EQ (refused.code, session::ResultCode::statusNotWritten);
    EXPECT_EQ (refused.context, "the value 128 cannot travel raw");
    EXPECT_TRUE (device.sent.empty());
}

//==============================================================================
TEST (BootloaderReplies, TheDocumentedRepliesDecodeToTheirValues)
{
    ScriptedDevice device;

    // Spelled out byte by byte, so this check does not depend on asciiMessage building the frame
    // correctly.
    device.deliver ({ 0xF0, 'R', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0x01, 0xF7 });
    const auto status = session::Bootloader (&device).readStatus();
    ASSERT_TRUE (status);
    EXPECT_EQ (*status, 1);

    // Seven-bit packing: each group of up to seven bytes follows a byte that holds their top bits,
    // bit 0 for the first. 0x44 sets bits 2 and 6, so 0x52 becomes 0xD2 and 0x4C becomes 0xCC. The
    // record is then 74 0E D2 04 00 00 CC 41, little-endian: 0x0E74 = 3700, 0x04D2 = 1234, and the
    // float 0x41CC0000 = 25.5.
    auto battery = asciiMessage ("RetBattStatus", { 0x44, 0x74, 0x0E, 0x52, 0x04, 0x00, 0x00, 0x4C, 0x00, 0x41 });
    ASSERT_EQ (battery.size(), 25u);
    device.deliver (battery);
    const auto batt = session::Bootloader (&device).readBattery();
    ASSERT_TRUE (batt);
    EXPECT_EQ (batt->voltage, 3700);
    EXPECT_EQ (batt->temperatureAdc, 1234);
    EXPECT_FLOAT_EQ (batt->temperature, 25.5f);
}

TEST (BootloaderReplies, FwInfoFieldsAreReadLittleEndianAtTheirOffsets)
{
    // Layout of the record: name at 0, bootloader version at 4, firmware version at 8, length at
    // 12, checksum at 16, eight sectors of 8 bytes from 20, device type at 84 and Bluetooth
    // version at 88.
    uint8_t record[protocol::bootloader::FwInfo::size] = {};
    const char name[] = "OGO1";
    std::memcpy (record, name, 4);
    const uint8_t fixed[] = { 1, 2, 3, 4,           // bootloader version
                              1, 13, 0, 189,        // firmware version
                              0x57, 0xDD, 0x02, 0x00, // fwLength 187735
                              0xFE, 0xFF, 0xFF, 0xFF };  // checksum -2
    std::memcpy (record + 4, fixed, sizeof (fixed));

    // Every sector gets its own length and checksum, so a wrong stride or a swapped pair shows.
    // The checksum is set through its second byte, which also pins the byte order: for i = 2,
    // record[36] = 12 and record[41] = 3 give length 12 and checksum 3 * 256 = 768.
    for (int i = 0; i < 8; ++i)
    {
        record[20 + 8 * i] = static_cast<uint8_t> (10 + i);
        record[24 + 8 * i + 1] = static_cast<uint8_t> (i + 1);  // checksum (i + 1) * 256
    }

    record[84] = 0x0A;
    record[88] = '1';
    record[89] = '2';

    ScriptedDevice device;
    device.deliver (recordReply ("RetFwInfo", record, sizeof (record)));
    const auto read = session::Bootloader (&device).readInformation();
    ASSERT_TRUE (read);
    const auto& info = *read;

    EXPECT_EQ (protocol::bootloader::shortText (info.deviceName), "OGO1");
    EXPECT_EQ (protocol::bootloader::versionText (info.bootloaderVersion), "1.2.3.4");
    EXPECT_EQ (info.mcuVersionText(), "1.13.0.189");
    EXPECT_EQ (info.fwLength, 187735);
    EXPECT_EQ (info.checksum, -2);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (info.sectors[static_cast<size_t> (i)].length, 10 + i);
        EXPECT_EQ (info.sectors[static_cast<size_t> (i)].checksum, (i + 1) * 256);
    }

    EXPECT_EQ (info.deviceTypeCode, 10);
    EXPECT_EQ (info.btVersionText(), "12");

    // Left uninitialised on purpose of the comparison below: toBytes has to fill every byte of the
    // record, the zero ones included, to match.
    uint8_t written[protocol::bootloader::FwInfo::size];
    info.toBytes (written);
    EXPECT_EQ (0, std::memcmp (written, record, sizeof (record)));
}

TEST (ReceivedMessages, AReplyIsRecognisedByItsFullNameFromOffsetOneWhateverItsFirstByte)
{
    using protocol::MessageClass;
    using protocol::ReplyName;

    struct Case
    {
        Bytes message;
        MessageClass::Kind kind;
        ReplyName reply;
        int slot;
    };

    // These helpers take the message by value, so each row alters its own copy.
    auto withFirstByte = [] (Bytes message, uint8_t first) { message[0] = first; return message; };
    auto withoutEnd = [] (Bytes message) { message.pop_back(); return message; };
    auto numberedFrame = [] (uint8_t index)
    {
        // Seven bytes is the whole frame when it carries no data; buildCommandFrame writes
        // straight into this storage, so a payload would need a larger vector.
        Bytes frame (7);
        protocol::buildCommandFrame (index, 0x03, 0x11, nullptr, 0, frame.data());
        return frame;
    };
    auto badChecksum = numberedFrame (5);
    // One changed byte is enough for the frame to lose its numberedFrame kind, and its slot with
    // it.
    badChecksum[3] = 0x11;

    // A bootloader reply needs its full name, in exact case, and at least one byte after it:
    // RetFwStatus without its F7 has 12 bytes where 13 are the least. The first byte is not looked
    // at. The slot is the frame's index for numbered frames and -1 for the rest.
    const Case cases[] = {
        { asciiMessage ("RetFwStatus", { 1 }), MessageClass::Kind::bootloaderReply, ReplyName::retFwStatus, -1 },
        { withFirstByte (asciiMessage ("RetFwStatus", { 1 }), 0x00), MessageClass::Kind::bootloaderReply, ReplyName::retFwStatus, -1 },
        { asciiMessage ("retFwStatus", { 1 }), MessageClass::Kind::other, ReplyName::none, -1 },
        { asciiMessage ("RetFwStat"), MessageClass::Kind::other, ReplyName::none, -1 },
        { asciiMessage ("RetFwInfo"), MessageClass::Kind::bootloaderReply, ReplyName::retFwInfo, -1 }, // the name alone is enough
        { asciiMessage ("RetBattStatus", { 1 }), MessageClass::Kind::bootloaderReply, ReplyName::retBattStatus, -1 },
        { asciiMessage ("RetWriteFlash", { 1 }), MessageClass::Kind::bootloaderReply, ReplyName::retWriteFlash, -1 },
        { withoutEnd (asciiMessage ("RetFwStatus")), MessageClass::Kind::other, ReplyName::none, -1 }, // one byte too short
        { numberedFrame (5), MessageClass::Kind::numberedFrame, ReplyName::none, 5 },
        { numberedFrame (64), MessageClass::Kind::numberedFrame, ReplyName::none, 64 },
        { badChecksum, MessageClass::Kind::other, ReplyName::none, -1 },
        { { 0xB0, 0x07, 0x64 }, MessageClass::Kind::other, ReplyName::none, -1 },
    };

    for (auto& c : cases)
    {
        const auto what = protocol::classifyMessage (c.message.data(), static_cast<int> (c.message.size()));
        // Label for failure output, without the first and last byte. Rows need at least two bytes
        // for this range to be valid.
        const auto text = std::string (c.message.begin() + 1, c.message.end() - 1);
        EXPECT_EQ (what.kind, c.kind) << text;
        EXPECT_EQ (what.reply, c.reply) << text;
        EXPECT_EQ (what.slot, c.slot) << text;
    }

    EXPECT_EQ (protocol::replyNameOf ("RetWriteFlash"), ReplyName::retWriteFlash);
    EXPECT_EQ (protocol::replyNameOf ("WriteFlash"), ReplyName::none);
}

TEST (BootloaderReplies, StaleAndForeignRepliesAreSkippedWhileWaiting)
{
    ScriptedDevice device;
    device.deliver (asciiMessage ("RetFwStatus", { 1 }));
    device.deliver (writeFlashReply (1));
    protocol::bootloader::FwInfo expected;
    expected.fwVersion = { 1, 13, 0, 189 };
    device.deliver (fwInfoReply (expected));

    // The two queued messages ahead are complete, valid replies, but to other requests; the read
    // must go past both to reach the RetFwInfo one.
    const auto info = session::Bootloader (&device).readInformation();
    ASSERT_TRUE (info);
    EXPECT_EQ (info->mcuVersionText(), "1.13.0.189");
}

TEST (BootloaderReplies, AStaleReplyOfTheAwaitedNameAnswersTheNextRequestAtOnce)
{
    ScriptedDevice device;
    device.deliver (battStatusReply ({ 4000, 1, 20.0f }));

    // Nothing but the name ties a reply to its request. With no responder set, the 4000 can only
    // come from the message queued before the request went out.
    const auto status = session::Bootloader (&device).readBattery();
    ASSERT_TRUE (status);
    EXPECT_EQ (status->voltage, 4000);
}

namespace
{
/** Each read with its code, as a table row calls it: the failure it ended with. */
struct ReadCall
{
    const char* name;
    std::function<session::OperationResult (ScriptedDevice&)> call;
};

const std::vector<ReadCall>& everyRead()
{
    // The order matters: the cut-short test picks its read by index, 0 for status, 1 for battery,
    // 2 for information. result() brings the differently typed reads to one OperationResult, so
    // they fit in one table.
    static const std::vector<ReadCall> reads {
        { "GetFwStatus", [] (ScriptedDevice& d) { return session::Bootloader (&d).readStatus().result(); } },
        { "GetBattStatus", [] (ScriptedDevice& d) { return session::Bootloader (&d).readBattery().result(); } },
        { "GetFwInfo", [] (ScriptedDevice& d) { return session::Bootloader (&d).readInformation().result(); } },
    };
    return reads;
}
} // namespace

TEST (BootloaderReplies, AReplyCutShortIsAFailureThatSaysTheReplyWasIncomplete)
{
    struct Case
    {
        const char* what;
        Bytes reply;
        session::ResultCode code;
    };

    // Both records are one byte short: the battery record has 8 bytes and the information record
    // 92, so a decoder that accepts 7 or 91 would read past what arrived.
    const uint8_t sevenBytes[7] = { 1, 2, 3, 4, 5, 6, 7 };
    const uint8_t ninetyOne[91] = { 9 };
    const std::vector<Case> cases {
        { "battery, 7 bytes", recordReply ("RetBattStatus", sevenBytes, 7), session::ResultCode::noAnswer },
        { "battery, empty", asciiMessage ("RetBattStatus"), session::ResultCode::noAnswer },
        { "information, 91 bytes", recordReply ("RetFwInfo", ninetyOne, 91), session::ResultCode::infoNotRead },
        { "information, empty", asciiMessage ("RetFwInfo"), session::ResultCode::infoNotRead },
        { "status cut off before its status byte", asciiMessage ("RetFwStatus"), session::ResultCode::statusNotRead },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        device.deliver (c.reply);

        // The read is chosen to match the reply's name; with any other read the message would be
        // skipped as foreign instead of being reported as incomplete.
        const auto read = startsWithName (c.reply, "RetBattStatus") ? everyRead()[1] : startsWithName (c.reply, "RetFwInfo") ? everyRead()[2] : everyRead()[0];
        const auto failed = read.call (device);
        EXPECT_EQ (failed.code, c.code);
        // The count covers messages with other names passed over before the incomplete one. Only
        // one message is queued, so it is 0.
        EXPECT_EQ (failed.context, "the reply was incomplete, 0 other messages skipped");
    }
}

TEST (BootloaderReplies, ARefusedSendEndsTheRequestWithoutWaiting)
{
    // Looked up with at(), which throws for an unknown name: a read added to everyRead() needs its
    // failure code here too.
    const std::map<std::string, session::ResultCode> codes {
        { "GetFwStatus", session::ResultCode::statusNotRead },
        { "GetBattStatus", session::ResultCode::noAnswer },
        { "GetFwInfo", session::ResultCode::infoNotRead },
    };

    for (auto& read : everyRead())
    {
        SCOPED_TRACE (read.name);
        ScriptedDevice device;
        device.refuseSend = [] (const Bytes&) { return true; };
        device.deliver (asciiMessage ("RetFwStatus", { 1 }));   // would answer if it were read

        const auto failed = read.call (device);
        EXPECT_EQ (failed.code, codes.at (read.name));
        EXPECT_EQ (failed.context, "the request could not be sent");
    }
}

//==============================================================================
TEST (WriteFlashFrame, TheOffsetTravelsInFourSevenBitGroups)
{
    struct Case
    {
        int offset;
        Bytes expected;
    };

    // Lowest seven bits first. 300 = 2 * 128 + 44 gives 2C 02; 750848 = 45 * 16384 + 106 * 128 + 0
    // gives 00 6A 2D.
    const std::vector<Case> cases {
        { 0, { 0x00, 0x00, 0x00, 0x00 } },
        { 300, { 0x2C, 0x02, 0x00, 0x00 } },
        { 16513, { 0x01, 0x01, 0x01, 0x00 } },
        { 750848, { 0x00, 0x6A, 0x2D, 0x00 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        // One byte longer than the offset, so the offset points at the last byte, the furthest
        // position that still yields a frame.
        const std::vector<uint8_t> image (static_cast<size_t> (c.offset) + 1, 0x11);
        protocol::bootloader::MessageBuffer buffer {};
        ASSERT_GT (protocol::bootloader::buildWriteFlashFrame (image.data(), static_cast<int> (image.size()), c.offset, buffer), 0);
        // The offset follows F0 and the ten letters of WriteFlash, so it fills bytes 11 to 14.
        EXPECT_EQ (Bytes (buffer.begin() + 11, buffer.begin() + 15), c.expected);
    }
}

TEST (WriteFlashFrame, TheLastChunkOfAThousandByteImageIsPaddedAndStillFullLength)
{
    // The step of 7 gives 256 neighbouring bytes different values, so data taken from a slightly
    // wrong offset cannot compare equal.
    std::vector<uint8_t> image (1000);

    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t> (i * 7 + 3);

    protocol::bootloader::MessageBuffer buffer {};
    // The return value counts image bytes, not frame bytes: 1000 - 768 = 232 remain for this
    // chunk, and the other 24 of its 256 are padding.
    const auto carried = protocol::bootloader::buildWriteFlashFrame (image.data(), 1000, 768, buffer);
    EXPECT_EQ (carried, 232);

    const Bytes head (buffer.begin(), buffer.begin() + 11);
    EXPECT_EQ (head, Bytes ({ 0xF0, 'W', 'r', 'i', 't', 'e', 'F', 'l', 'a', 's', 'h' }));
    EXPECT_EQ (Bytes (buffer.begin() + 11, buffer.begin() + 15), Bytes ({ 0x00, 0x06, 0x00, 0x00 }));
    // The frame keeps its full 310 bytes although the chunk is short: 11 for F0 and the name, 4
    // for the offset, 294 packed bytes, then F7 at index 309.
    EXPECT_EQ (buffer[309], 0xF7);

    for (int i = 1; i < 309; ++i)
        ASSERT_LT (buffer[static_cast<size_t> (i)], 0x80) << "byte " << i;

    uint8_t block[300] = {};
    // 256 data bytes and one checksum byte make 257. Packed, that is 36 full groups of 8 and a
    // last one of 1 + 5 bytes: 288 + 6 = 294.
    ASSERT_EQ (protocol::decodeSevenBits (buffer.data() + 15, block, 294), 257);

    EXPECT_EQ (0, std::memcmp (block, image.data() + 768, 232));

    for (int i = 232; i < 256; ++i)
        EXPECT_EQ (block[i], 0) << "padding byte " << i;

    // Summing only the 232 image bytes is enough, since the zero padding adds nothing. The
    // checksum is the low byte of that sum and sits after the padding, at index 256.
    const auto sum = std::accumulate (image.begin() + 768, image.end(), 0u);
    EXPECT_EQ (block[256], static_cast<uint8_t> (sum & 0xFF));
}

TEST (WriteFlashFrame, NoFrameIsBuiltOutsideTheImageOrBeyondTheOffsetRange)
{
    const uint8_t image[4] = { 1, 2, 3, 4 };
    protocol::bootloader::MessageBuffer buffer {};
    EXPECT_EQ (protocol::bootloader::buildWriteFlashFrame (image, 4, 4, buffer), 0);
    EXPECT_EQ (protocol::bootloader::buildWriteFlashFrame (image, 4, -1, buffer), 0);
    EXPECT_EQ (protocol::bootloader::buildWriteFlashFrame (nullptr, 4, 0, buffer), 0);
    // Four groups of seven bits reach 2^28 - 1, and an image of 2^28 bytes is refused even at
    // offset 0. The array really holds 4 bytes, so the refusal has to come from the length alone.
    EXPECT_EQ (protocol::bootloader::buildWriteFlashFrame (image, 1 << 28, 0, buffer), 0);
    // A refused call leaves the buffer as it was: not even the leading F0 is written.
    EXPECT_EQ (buffer[0], 0);
}

//==============================================================================
TEST (VersionTexts, FourBytesReadAsDottedDecimalAndTextsStopAtTheFirstZero)
{
    EXPECT_EQ (protocol::bootloader::versionText ({ 1, 13, 0, 189 }), "1.13.0.189");
    EXPECT_EQ (protocol::bootloader::versionText ({ 0, 0, 0, 0 }), "0.0.0.0");
    EXPECT_EQ (protocol::bootloader::versionText ({ 255, 255, 255, 255 }), "255.255.255.255");

    struct Case
    {
        protocol::bootloader::FourBytes bytes;
        const char* expected;
    };

    // The text ends at the first zero or after four bytes, whichever comes first: V2.1 has no
    // terminator and is kept whole, while B and C behind a zero are dropped.
    const Case cases[] = {
        { { '1', '2', 0, 0 }, "12" },
        { { 0, 0, 0, 0 }, "" },
        { { 'V', '2', '.', '1' }, "V2.1" },
        { { 'A', 0, 'B', 'C' }, "A" },
    };

    for (auto& c : cases)
        EXPECT_EQ (protocol::bootloader::shortText (c.bytes), c.expected);
}
