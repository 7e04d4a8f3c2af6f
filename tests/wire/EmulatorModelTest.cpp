// The virtual amplifier's behaviour, message by message, without sockets.

#include "EmulatorTestSupport.h"

#include "protocol/BootloaderNames.h"
#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "tools/emulator/AmplifierModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace emulatortest;
using emulator::AmplifierModel;
using emulator::EmulatorOptions;
using emulator::Reaction;
using emulator::ReplyKind;

namespace
{
// The status bytes as they travel in SetFwStatus and RetFwStatus. The tests below also write them
// as plain numbers: 0 is update mode, 1 runs the firmware, 2 is Bluetooth update mode.
constexpr uint8_t updateMode = protocol::byteOf (protocol::FwStatus::updateMode);
constexpr uint8_t runFirmware = protocol::byteOf (protocol::FwStatus::runFirmware);
constexpr uint8_t bluetoothUpdateMode = protocol::byteOf (protocol::FwStatus::bluetoothUpdateMode);

Reaction send (AmplifierModel& model, const Bytes& message)
{
    return model.handleMessage (message.data(), static_cast<int> (message.size()));
}

/** The last packet of a reaction: the reply itself, after any noise. */
Bytes replyOf (const Reaction& reaction)
{
    // A dropped or missing reply gives empty bytes, so a comparison fails instead of reading past
    // an empty list. When replies are split, the last packet is only the reply's tail.
    return reaction.hasReply && ! reaction.packets.empty() ? reaction.packets.back() : Bytes {};
}

EmulatorOptions optionsInUpdateMode()
{
    EmulatorOptions options;
    options.status = updateMode;
    return options;
}

/** Writes every chunk of image and expects each to be accepted. */
void writeImage (AmplifierModel& model, const Bytes& image)
{
    // Offsets go up by 256, so 1000 bytes are sent at 0, 256, 512 and 768, the last chunk holding
    // 232 image bytes. A failed ASSERT leaves only this helper; the calling test runs on.
    for (uint32_t offset = 0; offset < image.size(); offset += 256)
        ASSERT_EQ (replyOf (send (model, writeFlashFrame (image, offset))), retWriteFlash (offset, 1)) << offset;
}
} // namespace

//==============================================================================
TEST (EmulatorIdentify, ProbeIsAnsweredWithTheIdentityInTheProbesSlot)
{
    AmplifierModel model { EmulatorOptions {} };
    // A frame is 0xF0, 0x01, slot, checksum, kind, command, payload, 0xF7. The checksum is the XOR
    // of the payload bytes as sent, without the slot: 0x00 ^ 0x4F ^ 0x47 ^ 0x01 ^ 0x00 is 0x09,
    // for slot 0 as for slot 7.
    EXPECT_EQ (replyOf (send (model, { 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 })),
               (Bytes { 0xF0, 0x01, 0x00, 0x09, 0x03, 0x12, 0x00, 0x4F, 0x47, 0x01, 0x00, 0xF7 }));

    EXPECT_EQ (replyOf (send (model, emptyFrame (7, 0x02, 0x12))),
               (Bytes { 0xF0, 0x01, 0x07, 0x09, 0x03, 0x12, 0x00, 0x4F, 0x47, 0x01, 0x00, 0xF7 }));
}

TEST (EmulatorVocabulary, TheSharedIdentifyProbeIsTheSevenByteFrameDiscoveryBuildsAndTheAmplifierAnswersIt)
{
    const Bytes probe (std::begin (protocol::identify::probe), std::end (protocol::identify::probe));
    EXPECT_EQ (probe, (Bytes { 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 }));

    uint8_t built[protocol::frame::overhead] {};
    const auto length = protocol::buildCommandFrame (protocol::identify::probeSlot, protocol::byteOf (protocol::FrameKind::request),
                                               protocol::byteOf (protocol::FrameCommand::identify), nullptr, 0, built);
    EXPECT_EQ (Bytes (built, built + length), probe);

    AmplifierModel model { EmulatorOptions {} };
    const auto answer = replyOf (send (model, probe));
    // Stops the test when the reply is missing or short, before the fixed positions are indexed.
    ASSERT_GT (answer.size(), static_cast<size_t> (protocol::frame::commandOffset));
    EXPECT_EQ (answer[protocol::frame::kindOffset], protocol::byteOf (protocol::FrameKind::answer));
    EXPECT_EQ (answer[protocol::frame::commandOffset], protocol::byteOf (protocol::FrameCommand::identify));
}

TEST (EmulatorVocabulary, EveryBootloaderReplyCarriesOneOfTheSharedReplyNamesWhereTheUpdaterLooksForIt)
{
    AmplifierModel model { optionsInUpdateMode() };
    // The WriteFlash exchange comes last and stores chunk 0 of 256 bytes; the check at offset 256
    // after the loop depends on it.
    const std::pair<Bytes, const char*> exchanges[] = {
        { asciiCommand (protocol::names::getFwStatus), protocol::names::retFwStatus },
        { asciiCommand (protocol::names::getFwInfo), protocol::names::retFwInfo },
        { asciiCommand (protocol::names::getBattStatus), protocol::names::retBattStatus },
        { writeFlashFrame (makeImage (256), 0), protocol::names::retWriteFlash },
    };

    for (const auto& [request, replyName] : exchanges)
    {
        const auto reply = replyOf (send (model, request));
        const std::string name (replyName);
        ASSERT_GE (reply.size(), name.size() + 2) << name;
        EXPECT_EQ (std::string (reply.begin() + 1, reply.begin() + 1 + static_cast<std::ptrdiff_t> (name.size())), name);
        EXPECT_NE (protocol::replyNameOf (name.c_str()), protocol::ReplyName::none) << name;
    }

    // The status byte and the acknowledgement's status sit where the named positions say.
    EXPECT_EQ (replyOf (send (model, asciiCommand (protocol::names::getFwStatus)))[protocol::payloadStart (protocol::names::retFwStatus)],
               protocol::byteOf (protocol::FwStatus::updateMode));
    // Byte 18 comes after the start byte, the 13 letters of RetWriteFlash and four more bytes. The
    // chunk at 256 is accepted only because the loop above already wrote chunk 0.
    EXPECT_EQ (replyOf (send (model, writeFlashFrame (makeImage (512), 256)))[18], protocol::byteOf (protocol::ChunkStatus::accepted));
}

TEST (EmulatorIdentify, IdentityPayloadComesFromTheOptions)
{
    EmulatorOptions options;
    options.identity = { 0x81, 0x02, 0xFF };
    AmplifierModel model { options };
    // Payload bytes travel with seven bits each, and a leading byte collects their top bits,
    // lowest bit first. 0x81 and 0xFF, the first and third, set bits 0 and 2, giving 0x05, then
    // 0x01, 0x02, 0x7F; the XOR of these four is 0x79.
    EXPECT_EQ (replyOf (send (model, emptyFrame (0, 0x02, 0x12))),
               (Bytes { 0xF0, 0x01, 0x00, 0x79, 0x03, 0x12, 0x05, 0x01, 0x02, 0x7F, 0xF7 }));
}

TEST (EmulatorNumberedRequests, AnswersNameSerialAndResetsInTheRequestsSlot)
{
    EmulatorOptions options;
    options.deviceName = "abc";
    options.serialNumber = "OG26A0000001";
    AmplifierModel model { options };

    EXPECT_EQ (replyOf (send (model, emptyFrame (1, 0x02, 0x11))),
               (Bytes { 0xF0, 0x01, 0x01, 0x60, 0x03, 0x11, 0x00, 0x61, 0x62, 0x63, 0xF7 }));
    // The serial number's answer carries kind 0x02, like its request, while the name's carries
    // 0x03 and a reset's 0x10.
    EXPECT_EQ (replyOf (send (model, emptyFrame (2, 0x02, 0x23))), textFrame (2, 0x02, 0x23, "OG26A0000001"));
    // A reset answer has no payload, so its checksum is 0; the command byte repeats the target
    // that was asked for.
    EXPECT_EQ (replyOf (send (model, emptyFrame (5, 0x09, 0x00))), (Bytes { 0xF0, 0x01, 0x05, 0x00, 0x10, 0x00, 0xF7 }));
    EXPECT_EQ (replyOf (send (model, emptyFrame (6, 0x09, 0x01))), (Bytes { 0xF0, 0x01, 0x06, 0x00, 0x10, 0x01, 0xF7 }));
}

TEST (EmulatorNumberedRequests, FramesWithABadChecksumOrUnknownCommandsAreIgnored)
{
    AmplifierModel model { EmulatorOptions {} };

    // An ignored message must also leave the plug alone, hence both checks below. The six-byte
    // frame is one byte shorter than the shortest valid one, which has seven.
    for (const auto& message : { Bytes { 0xF0, 0x01, 0x01, 0x05, 0x02, 0x11, 0xF7 },     // checksum should be 0
                                 Bytes { 0xF0, 0x01, 0x01, 0x00, 0x02, 0x55, 0xF7 },     // unknown command
                                 Bytes { 0xF0, 0x01, 0x01, 0x00, 0x09, 0x02, 0xF7 },     // unknown reset target
                                 Bytes { 0xF0, 0x01, 0x01, 0x02, 0x11, 0xF7 },           // six bytes
                                 Bytes { 0xB0, 0x07, 0x64 } })
    {
        const auto reaction = send (model, message);
        EXPECT_TRUE (reaction.packets.empty());
        EXPECT_EQ (reaction.plug, Reaction::Plug::stay);
    }
}

//==============================================================================
TEST (EmulatorBootloader, BatteryReplyMatchesTheRecordLayout)
{
    AmplifierModel model { EmulatorOptions {} };
    // The ten payload bytes unpack to eight. 0x44 has bits 2 and 6 set, which turn 0x52 into 0xD2
    // and 0x4C into 0xCC; the second group, led by 0x00, adds 0x41. Read little-endian that is
    // 0x0E74 or 3700, 0x04D2 or 1234, and the float 0x41CC0000 or 25.5.
    EXPECT_EQ (replyOf (send (model, asciiCommand ("GetBattStatus"))),
               asciiCommand ("RetBattStatus", { 0x44, 0x74, 0x0E, 0x52, 0x04, 0x00, 0x00, 0x4C, 0x00, 0x41 }));
}

TEST (EmulatorBootloader, FwStatusReportsTheCurrentStatus)
{
    EmulatorOptions options;
    options.status = 2;
    AmplifierModel model { options };
    EXPECT_EQ (replyOf (send (model, asciiCommand ("GetFwStatus"))), asciiCommand ("RetFwStatus", { 0x02 }));

    // SetFwStatus brings no reply; the change shows only in the next GetFwStatus.
    EXPECT_TRUE (send (model, asciiCommand ("SetFwStatus", { 0x01 })).packets.empty());
    EXPECT_EQ (replyOf (send (model, asciiCommand ("GetFwStatus"))), asciiCommand ("RetFwStatus", { 0x01 }));
}

TEST (EmulatorBootloader, FwInfoRecordCarriesTheConfiguredVersions)
{
    EmulatorOptions options;
    options.fwVersion = { 1, 13, 0, 189 };
    options.btVersion = "12";
    AmplifierModel model { options };

    const auto reply = replyOf (send (model, asciiCommand ("GetFwInfo")));
    // Start byte, nine letters of the name, packed record, end byte. The 92 record bytes fill 14
    // groups of up to seven, and each group adds a byte of top bits: 92 + 14 is 106.
    ASSERT_EQ (reply.size(), 1u + 9 + 106 + 1);
    ASSERT_EQ (Bytes (reply.begin(), reply.begin() + 10), (Bytes { 0xF0, 'R', 'e', 't', 'F', 'w', 'I', 'n', 'f', 'o' }));
    const auto record = unpack (Bytes (reply.begin() + 10, reply.end() - 1));
    ASSERT_EQ (record.size(), 92u);

    EXPECT_EQ (Bytes (record.begin(), record.begin() + 4), (Bytes { 'O', 'G', 'O', '1' }));
    EXPECT_EQ (Bytes (record.begin() + 4, record.begin() + 8), (Bytes { 1, 0, 0, 3 }));
    EXPECT_EQ (Bytes (record.begin() + 8, record.begin() + 12), (Bytes { 1, 13, 0, 189 }));
    EXPECT_EQ (Bytes (record.begin() + 12, record.begin() + 84), Bytes (72, 0)); // nothing flashed yet
    EXPECT_EQ (Bytes (record.begin() + 84, record.begin() + 88), (Bytes { 10, 0, 0, 0 }));
    EXPECT_EQ (Bytes (record.begin() + 88, record.end()), (Bytes { '1', '2', 0, 0 }));
}

TEST (EmulatorBootloader, SwitchToUpdateModeReenumeratesWithoutAReply)
{
    AmplifierModel model { EmulatorOptions {} };
    // Entering update mode from the running firmware asks for re-enumeration; going on from there
    // to Bluetooth update mode does not.
    const auto reaction = send (model, asciiCommand ("SetFwStatus", { 0x00 }));
    EXPECT_TRUE (reaction.packets.empty());
    EXPECT_EQ (reaction.plug, Reaction::Plug::reenumerate);
    EXPECT_EQ (model.status(), updateMode);

    EXPECT_EQ (send (model, asciiCommand ("SetFwStatus", { 0x02 })).plug, Reaction::Plug::stay);
    EXPECT_EQ (model.status(), bluetoothUpdateMode);
}

TEST (EmulatorBootloader, MalformedCommandsAreIgnored)
{
    AmplifierModel model { EmulatorOptions {} };

    // In order: a name cut short, a payload where none belongs, a missing payload, a payload byte
    // with the top bit set, which SysEx data may not have, and a message without the closing 0xF7.
    for (const auto& message : { asciiCommand ("GetFwStatu"), asciiCommand ("GetFwStatus", { 0x00 }),
                                 asciiCommand ("SetFwStatus"), asciiCommand ("SetFwStatus", { 0x80 }),
                                 Bytes { 0xF0, 'G', 'e', 't', 'F', 'w', 'I', 'n', 'f', 'o' } })
    {
        EXPECT_TRUE (send (model, message).packets.empty());
        EXPECT_EQ (model.status(), 1);
    }
}

//==============================================================================
TEST (EmulatorFlashWriting, AThousandByteImageIsStoredAndBecomesTheFirmware)
{
    AmplifierModel model { EmulatorOptions {} };
    send (model, asciiCommand ("SetFwStatus", { 0x00 }));

    // 1200 bytes go out as five chunks, the last with 176 image bytes and padding behind them; the
    // padding must be gone again from the stored contents.
    const auto image = makeCheckedImage (1200, { 2, 0, 1, 7 });
    writeImage (model, image);
    EXPECT_EQ (model.flash().contents(), image);

    const auto done = send (model, asciiCommand ("SetFwStatus", { 0x01 }));
    EXPECT_TRUE (done.updateCompleted);
    EXPECT_EQ (model.fwVersion(), (std::array<uint8_t, 4> { 2, 0, 1, 7 }));

    // The information record now describes the new image.
    const auto reply = replyOf (send (model, asciiCommand ("GetFwInfo")));
    const auto record = unpack (Bytes (reply.begin() + 10, reply.end() - 1));
    EXPECT_EQ (Bytes (record.begin() + 8, record.begin() + 12), (Bytes { 2, 0, 1, 7 }));
    // The length is counted in words and stored little-endian: 1200 bytes are 300 words, 0x012C,
    // kept as 0x2C, 0x01, 0, 0.
    EXPECT_EQ (Bytes (record.begin() + 12, record.begin() + 16), (Bytes { 300 & 0xFF, 300 >> 8, 0, 0 }));
}

// On USB the started firmware takes the port over from the bootloader and enumerates anew; a
// status 1 that starts nothing (no image written) leaves the amplifier where it is.
TEST (EmulatorFlashWriting, StartingTheNewImageReenumeratesOnlyWhereAskedAndOnlyWhenAnImageStarts)
{
    for (const auto reenumerates : { false, true })
    {
        EmulatorOptions options;
        options.reenumerateWhenFirmwareStarts = reenumerates;
        AmplifierModel model { options };
        // Nothing has been written yet, so status 1 starts no image and the plug stays, whichever
        // way the option is set.
        EXPECT_EQ (send (model, asciiCommand ("SetFwStatus", { 0x01 })).plug, Reaction::Plug::stay);

        send (model, asciiCommand ("SetFwStatus", { 0x00 }));
        writeImage (model, makeCheckedImage (1200));
        const auto done = send (model, asciiCommand ("SetFwStatus", { 0x01 }));
        EXPECT_TRUE (done.updateCompleted);
        EXPECT_EQ (done.plug, reenumerates ? Reaction::Plug::reenumerate : Reaction::Plug::stay);
    }
}

TEST (EmulatorFlashWriting, OnlyTheLastChunksPaddingIsTrimmed)
{
    AmplifierModel model { optionsInUpdateMode() };
    // Bytes 300 and 301 lie in chunk 1, which covers 256 to 511. The last chunk holds 232 image
    // bytes, so 24 bytes of padding are what has to go.
    auto image = makeImage (1000);
    image[300] = 0; // zeros inside the image are kept
    image[301] = 0;
    writeImage (model, image);
    EXPECT_EQ (model.flash().contents(), image);
}

TEST (EmulatorFlashWriting, AnIncompleteOrUncheckedImageIsNotStartedAndTheAmplifierStaysInUpdateMode)
{
    struct Case
    {
        const char* what;
        Bytes written;
        const char* why;
    };

    // 3000 bytes are 750 words, the length the image states about itself. Cut after eight chunks,
    // or 2048 bytes, the flash holds 512 words, which is the mismatch in the second case.
    const auto whole = makeCheckedImage (3000, { 2, 0, 0, 1 });
    auto wrongSum = whole;
    // A single flipped bit keeps the length right, so only the checksum can tell.
    wrongSum[2000] ^= 0x01;

    const Case cases[] = {
        { "ends before its information block", makeImage (1000, {}), "image not started: the image (1000 bytes) ends before" },
        { "broken off after eight chunks", Bytes (whole.begin(), whole.begin() + 2048),
          "image not started: fwLength says 750 words, the flash holds 512" },
        { "a byte changed", wrongSum, "image not started: checksum says" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AmplifierModel model { EmulatorOptions {} };
        send (model, asciiCommand ("SetFwStatus", { 0x00 }));
        writeImage (model, c.written);

        const auto done = send (model, asciiCommand ("SetFwStatus", { 0x01 }));
        EXPECT_FALSE (done.updateCompleted);
        // rfind with position 0 matches only at the start of the trace, so whatever follows the
        // expected words may vary.
        EXPECT_EQ (done.trace.rfind (c.why, 0), 0u) << done.trace;
        EXPECT_EQ (model.status(), updateMode);
        EXPECT_EQ (model.fwVersion(), (std::array<uint8_t, 4> { 1, 12, 0, 0 }));

        // A second, complete write is started.
        writeImage (model, whole);
        // The second write needed no new SetFwStatus 0, since the refused start left the model in
        // update mode, and its chunk at offset 0 began the image afresh.
        EXPECT_TRUE (send (model, asciiCommand ("SetFwStatus", { 0x01 })).updateCompleted);
        EXPECT_EQ (model.status(), runFirmware);
        EXPECT_EQ (model.fwVersion(), (std::array<uint8_t, 4> { 2, 0, 0, 1 }));
    }
}

TEST (EmulatorFlashWriting, ChunksAreRefusedOutsideUpdateModeOrOutOfOrderOrWithABadSum)
{
    const auto image = makeImage (1024);

    struct Case
    {
        const char* what;
        uint8_t status;
        uint32_t offset;       // written after chunk 0 was accepted (in update mode)
        bool breakSum;
        bool truncate;
    };

    // With 256 bytes stored, 256 is the offset that continues the image: 512 leaves a gap and 257
    // is off the chunk grid. The last two cases use the right offset, so the damage alone causes
    // the refusal.
    const Case cases[] = {
        { "normal mode", 1, 0, false, false },
        { "Bluetooth update mode", 2, 0, false, false },
        { "gap", 0, 512, false, false },
        { "unaligned", 0, 257, false, false },
        { "wrong sum", 0, 256, true, false },
        { "short frame", 0, 256, false, true },
    };

    for (const auto& c : cases)
    {
        AmplifierModel model { optionsInUpdateMode() };

        // A status of 0 stores chunk 0 first, so the chunk under test has something to follow. The
        // other cases leave update mode instead and send their chunk with nothing stored.
        if (c.status == 0)
            ASSERT_EQ (replyOf (send (model, writeFlashFrame (image, 0))), retWriteFlash (0, 1));
        else
            send (model, asciiCommand ("SetFwStatus", { c.status }));

        auto frame = writeFlashFrame (image, c.offset);

        // Flipping the lowest bit keeps the byte below 0x80, so the frame is still proper SysEx
        // and fails on its sum.
        if (c.breakSum)
            frame[308] ^= 0x01; // the last packed byte is the sum byte
        // Taking one byte from the middle leaves the start, the name, the offset and the closing
        // 0xF7 in place, so the refusal can still echo the offset.
        if (c.truncate)
            frame.erase (frame.begin() + 100, frame.begin() + 101);

        EXPECT_EQ (replyOf (send (model, frame)), retWriteFlash (c.offset, 0)) << c.what;
        // A refused chunk stores nothing: chunk 0's 256 bytes remain, or none where it was not
        // sent.
        EXPECT_EQ (model.flash().contents().size(), c.status == 0 ? 256u : 0u) << c.what;
    }
}

TEST (EmulatorFlashWriting, AnUpdateCanStartAgainFromOffsetZero)
{
    AmplifierModel model { optionsInUpdateMode() };
    const auto first = makeImage (700, {});
    writeImage (model, Bytes (first.begin(), first.begin() + 512)); // broken off after two chunks

    const auto second = makeImage (300, {});
    // Offset 0 throws away the 512 bytes stored before; otherwise their tail would follow the 300
    // new ones.
    writeImage (model, second);
    EXPECT_EQ (model.flash().contents(), second);
}

TEST (EmulatorFlashWriting, SwitchingBackWithoutAWriteSavesNothing)
{
    AmplifierModel model { EmulatorOptions {} };
    send (model, asciiCommand ("SetFwStatus", { 0x00 }));
    EXPECT_FALSE (send (model, asciiCommand ("SetFwStatus", { 0x01 })).updateCompleted);
}

//==============================================================================
TEST (EmulatorFaults, RefuseChunkOnceRefusesTheFirstAttemptOnly)
{
    auto options = optionsInUpdateMode();
    // Faults name chunks by index, and chunk 1 starts at offset 256. The refusal stores nothing,
    // so the resend still fits on the 256 bytes already there.
    options.faults.refuseChunkOnce = { 1 };
    AmplifierModel model { options };
    const auto image = makeImage (600);

    EXPECT_EQ (replyOf (send (model, writeFlashFrame (image, 0))), retWriteFlash (0, 1));
    EXPECT_EQ (replyOf (send (model, writeFlashFrame (image, 256))), retWriteFlash (256, 0));
    EXPECT_EQ (replyOf (send (model, writeFlashFrame (image, 256))), retWriteFlash (256, 1));
    EXPECT_EQ (replyOf (send (model, writeFlashFrame (image, 512))), retWriteFlash (512, 1));
    EXPECT_EQ (model.flash().contents(), image);
}

TEST (EmulatorFaults, RefuseChunkAlwaysRefusesEveryAttempt)
{
    auto options = optionsInUpdateMode();
    options.faults.refuseChunkAlways = { 0 };
    AmplifierModel model { options };
    const auto image = makeImage (100);

    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ (replyOf (send (model, writeFlashFrame (image, 0))), retWriteFlash (0, 0));
}

TEST (EmulatorFaults, DropReplySwallowsTheFirstReplyOfItsKindOnly)
{
    struct Case
    {
        ReplyKind kind;
        Bytes request;
    };

    const Case cases[] = {
        { ReplyKind::retFwStatus, asciiCommand ("GetFwStatus") },
        { ReplyKind::retFwInfo, asciiCommand ("GetFwInfo") },
        { ReplyKind::retBattStatus, asciiCommand ("GetBattStatus") },
        { ReplyKind::deviceName, emptyFrame (1, 0x02, 0x11) },
        { ReplyKind::serialNumber, emptyFrame (1, 0x02, 0x23) },
        { ReplyKind::factoryReset, emptyFrame (1, 0x09, 0x00) },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new model, because a one-time fault is used up by the first reply it
        // drops.
        EmulatorOptions options;
        options.faults.dropReplyOnce = { c.kind };
        AmplifierModel model { options };

        EXPECT_FALSE (send (model, c.request).hasReply) << static_cast<int> (c.kind);
        EXPECT_TRUE (send (model, c.request).hasReply) << static_cast<int> (c.kind);
        // Other kinds are not affected.
        EXPECT_TRUE (send (model, emptyFrame (0, 0x02, 0x12)).hasReply);
    }

    // The WriteFlash acknowledgement stands apart from the table because a chunk is accepted only
    // in update mode. The repeat at offset 0 starts the image again, so it is accepted whether or
    // not the first one was stored.
    auto options = optionsInUpdateMode();
    options.faults.dropReplyOnce = { ReplyKind::retWriteFlash };
    AmplifierModel model { options };
    EXPECT_FALSE (send (model, writeFlashFrame (makeImage (10), 0)).hasReply);
    EXPECT_EQ (replyOf (send (model, writeFlashFrame (makeImage (10), 0))), retWriteFlash (0, 1));
}

TEST (EmulatorFaults, SilentModesIgnoreOnlyWhatTheyName)
{
    EmulatorOptions bootloaderSilent;
    bootloaderSilent.faults.silentBootloader = true;
    AmplifierModel deafBootloader { bootloaderSilent };
    EXPECT_FALSE (send (deafBootloader, asciiCommand ("GetFwStatus")).hasReply);
    // SetFwStatus has no reply even normally, so the plug is what shows that the command was
    // ignored.
    EXPECT_EQ (send (deafBootloader, asciiCommand ("SetFwStatus", { 0x00 })).plug, Reaction::Plug::stay);
    EXPECT_TRUE (send (deafBootloader, emptyFrame (1, 0x02, 0x23)).hasReply);

    EmulatorOptions framesSilent;
    framesSilent.faults.silentFrames = true;
    AmplifierModel deafFrames { framesSilent };
    // The identify probe has the same frame form but stays answered, so the amplifier can still be
    // found.
    EXPECT_TRUE (send (deafFrames, emptyFrame (0, 0x02, 0x12)).hasReply);
    EXPECT_FALSE (send (deafFrames, emptyFrame (1, 0x02, 0x11)).hasReply);
    EXPECT_FALSE (send (deafFrames, emptyFrame (1, 0x09, 0x00)).hasReply);
    EXPECT_TRUE (send (deafFrames, asciiCommand ("GetFwStatus")).hasReply);

    EmulatorOptions bluetoothSilent;
    bluetoothSilent.faults.silentBluetoothReset = true;
    AmplifierModel deafBluetooth { bluetoothSilent };
    // In a reset request the command byte names the target: 0x01 is Bluetooth and falls silent,
    // 0x00 still answers.
    EXPECT_FALSE (send (deafBluetooth, emptyFrame (1, 0x09, 0x01)).hasReply);
    EXPECT_TRUE (send (deafBluetooth, emptyFrame (1, 0x09, 0x00)).hasReply);
}

TEST (EmulatorFaults, UnplugAtChunkVanishesWithoutReplyingOrStoring)
{
    auto options = optionsInUpdateMode();
    options.faults.unplugAtChunk = 1;
    AmplifierModel model { options };
    const auto image = makeImage (600);

    EXPECT_EQ (send (model, writeFlashFrame (image, 0)).plug, Reaction::Plug::stay);
    const auto reaction = send (model, writeFlashFrame (image, 256));
    EXPECT_EQ (reaction.plug, Reaction::Plug::unplugForGood);
    EXPECT_TRUE (reaction.packets.empty());
    // The chunk is lost along with the connection: the flash keeps only chunk 0's 256 bytes.
    EXPECT_EQ (model.flash().contents(), Bytes (image.begin(), image.begin() + 256));
}

TEST (EmulatorFaults, NoisePrecedesEveryReplyAndNeverFakesTheAwaitedAnswer)
{
    EmulatorOptions options;
    options.faults.noise = true;
    options.status = 0;
    AmplifierModel model { options };

    const auto battery = send (model, asciiCommand ("GetBattStatus"));
    // Six noise packets and then the reply. The indexes below need all seven, so a different count
    // stops the test.
    ASSERT_EQ (battery.packets.size(), 7u);
    EXPECT_EQ (battery.packets[0], (Bytes { 0xB0, 0x07, 0x64 }));
    EXPECT_EQ (battery.packets[1], (Bytes { 0x90, 0x3C, 0x40 }));
    EXPECT_EQ (battery.packets[2], (Bytes { 0x01, 0x02, 0x03 }));
    EXPECT_EQ (battery.packets[3][2], 0x00);                               // default slot ...
    EXPECT_NE (battery.packets[3], textFrame (0, 0x03, 0x11, "noise"));    // ... checksum broken
    EXPECT_EQ (battery.packets[4], textFrame (50, 0x03, 0x11, "noise"));
    EXPECT_EQ (battery.packets[5], asciiCommand ("RetFwStatus", { 0x00 })); // stale status
    EXPECT_EQ (battery.packets[6], asciiCommand ("RetBattStatus", { 0x44, 0x74, 0x0E, 0x52, 0x04, 0x00, 0x00, 0x4C, 0x00, 0x41 }));

    // Before a status reply there is no stale status, and nothing stale ever says RetWriteFlash.
    const auto status = send (model, asciiCommand ("GetFwStatus"));
    // One packet fewer than above, as a stale RetFwStatus ahead of the real one could be taken for
    // the answer.
    EXPECT_EQ (status.packets.size(), 6u);

    const auto chunk = send (model, writeFlashFrame (makeImage (10), 0));
    ASSERT_EQ (chunk.packets.size(), 7u);

    // Leaves out the last packet, the real acknowledgement. Bytes 1 to 13 would hold the 13
    // letters of the name; min keeps the range inside packets of only three bytes.
    for (size_t i = 0; i + 1 < chunk.packets.size(); ++i)
        EXPECT_NE (Bytes (chunk.packets[i].begin() + 1, chunk.packets[i].begin() + std::min<size_t> (14, chunk.packets[i].size())),
                   Bytes ({ 'R', 'e', 't', 'W', 'r', 'i', 't', 'e', 'F', 'l', 'a', 's', 'h' }));

    // A numbered reply's broken frame uses the request's slot.
    const auto serial = send (model, emptyFrame (9, 0x02, 0x23));
    ASSERT_EQ (serial.packets.size(), 7u);
    EXPECT_EQ (serial.packets[3][2], 9);
}

TEST (EmulatorFaults, AcknowledgementFaultsSurroundTheRealAnswerOfTheirChunkOnly)
{
    const auto image = makeImage (1000);
    // Chunk 2 starts at 2 * 256 = 512. The split case cuts this same reply after ten bytes, and
    // the two parts together are the whole acknowledgement.
    const auto ack = retWriteFlash (512, 1);

    struct Case
    {
        const char* what;
        std::function<void (emulator::FaultOptions&)> set;
        std::vector<Bytes> chunkTwo;   ///< the packets sent for chunk 2 (offset 512)
    };

    const std::vector<Case> cases {
        { "duplicated", [] (emulator::FaultOptions& f) { f.duplicateAckChunks = { 2 }; },
          { retWriteFlash (512, 1), retWriteFlash (512, 1) } },
        { "stale before", [] (emulator::FaultOptions& f) { f.staleAckChunks = { 2 }; },
          { retWriteFlash (256, 1), retWriteFlash (512, 1) } },
        { "split", [] (emulator::FaultOptions& f) { f.splitReplies = true; },
          { Bytes (ack.begin(), ack.begin() + 10), Bytes (ack.begin() + 10, ack.end()) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto options = optionsInUpdateMode();
        c.set (options.faults);
        AmplifierModel model { options };

        // Chunks 0 and 1 have to be stored first, or offset 512 would be refused as a gap.
        for (uint32_t offset = 0; offset < 512; offset += 256)
            send (model, writeFlashFrame (image, offset));

        EXPECT_EQ (send (model, writeFlashFrame (image, 512)).packets, c.chunkTwo);

        // Going through std::string compares the text, not the pointers. The split fault names no
        // chunk, so the check that the next chunk gets one plain answer does not fit it.
        if (c.what != std::string ("split"))
        {
            EXPECT_EQ (send (model, writeFlashFrame (image, 768)).packets, std::vector<Bytes> { retWriteFlash (768, 1) });
        }
    }
}

TEST (EmulatorFaults, ChatterReplacesOneChunksAnswerAndFloodPrecedesEveryBootloaderReply)
{
    auto options = optionsInUpdateMode();
    options.faults.chatterAtChunk = 1;
    options.faults.identifyFlood = 3;
    AmplifierModel model { options };
    const auto image = makeImage (600);
    // The explicit length 4 keeps the trailing zero byte, at which a plain C string would end.
    const auto identify = textFrame (0, 0x03, 0x12, std::string ("\x4F\x47\x01\x00", 4));

    // The three identify answers arrive joined in a single packet ahead of the reply, not as three
    // packets.
    Bytes flood;

    for (int i = 0; i < 3; ++i)
        flood.insert (flood.end(), identify.begin(), identify.end());

    const auto first = send (model, writeFlashFrame (image, 0));
    EXPECT_EQ (first.packets, (std::vector<Bytes> { flood, retWriteFlash (0, 1) }));

    const auto chattered = send (model, writeFlashFrame (image, 256));
    EXPECT_TRUE (chattered.startChatter);
    EXPECT_TRUE (chattered.packets.empty());
    EXPECT_EQ (model.chatterMessage(), asciiCommand ("RetFwStatus", { 0x00 }));
    EXPECT_EQ (model.flash().contents().size(), 256u) << "the chattered chunk is not stored";

    // Once only: the resend is answered.
    const auto again = send (model, writeFlashFrame (image, 256));
    EXPECT_FALSE (again.startChatter);
    EXPECT_EQ (again.packets.back(), retWriteFlash (256, 1));

    // Numbered answers are not flooded.
    EXPECT_EQ (send (model, emptyFrame (4, 0x02, 0x23)).packets.size(), 1u);
}

TEST (EmulatorFaults, EndlessSysexAnswersTheFirstMessageAfterTheProbeOnce)
{
    EmulatorOptions options;
    options.faults.endlessSysex = true;
    AmplifierModel model { options };

    // Still found: the probe is answered as ever.
    EXPECT_FALSE (send (model, emptyFrame (0, 0x02, 0x12)).startEndlessSysex);

    // The fault takes the place of this reply and is then spent, so the second request is answered
    // as usual.
    const auto first = send (model, asciiCommand ("GetFwStatus"));
    EXPECT_TRUE (first.startEndlessSysex);
    EXPECT_TRUE (first.packets.empty()) << "no reply besides the message that never ends";

    const auto second = send (model, asciiCommand ("GetFwStatus"));
    EXPECT_FALSE (second.startEndlessSysex);
    EXPECT_EQ (replyOf (second), asciiCommand ("RetFwStatus", { runFirmware }));
}

//==============================================================================
TEST (EmulatorRobustness, RandomAndMutatedMessagesNeverCrashOrAnswerWithNonSysEx)
{
    // A fixed seed gives the same messages on every run, so a failing round can be repeated.
    std::mt19937 random (12345);
    auto options = optionsInUpdateMode();
    options.faults.noise = true;
    // One model takes all the rounds, so a message also meets whatever state the earlier ones left
    // behind.
    AmplifierModel model { options };

    const std::vector<Bytes> seeds = {
        asciiCommand ("GetFwStatus"), asciiCommand ("SetFwStatus", { 0 }), asciiCommand ("GetFwInfo"),
        asciiCommand ("GetBattStatus"), writeFlashFrame (makeImage (300), 0), emptyFrame (1, 2, 0x11),
        emptyFrame (0, 2, 0x12), emptyFrame (3, 9, 1),
    };

    for (int round = 0; round < 20000; ++round)
    {
        Bytes message;

        if (round % 2 == 0)
        {
            // Lengths run from 0 to 399. The forced 0xF0 makes the random bytes at least begin
            // like SysEx, where pure chance would do so once in 256 messages.
            message.resize (random() % 400);
            for (auto& byte : message)
                byte = static_cast<uint8_t> (random());
            if (! message.empty())
                message[0] = 0xF0;
        }
        else
        {
            message = seeds[random() % seeds.size()];
            // One to four edits. A cut can shorten the message to nothing, and the emptiness check
            // then keeps a remainder by zero from being computed.
            const auto edits = 1 + random() % 4;
            for (unsigned e = 0; e < edits; ++e)
            {
                if (random() % 3 == 0 && message.size() > 1)
                    message.resize (random() % message.size());
                else if (! message.empty())
                    message[random() % message.size()] = static_cast<uint8_t> (random());
            }
        }

        const auto reaction = send (model, message);

        // Noise packets need not be SysEx, as 0xB0 0x07 0x64 shows, so they are only checked for
        // not being empty; the strict form below is for the reply.
        for (const auto& packet : reaction.packets)
            ASSERT_FALSE (packet.empty());

        if (reaction.hasReply)
        {
            const auto& reply = reaction.packets.back();
            ASSERT_EQ (reply.front(), 0xF0);
            ASSERT_EQ (reply.back(), 0xF7);

            // Skips the first and last byte; what lies between has to be seven-bit data, or a
            // receiver would read it as a new status byte.
            for (size_t i = 1; i + 1 < reply.size(); ++i)
                ASSERT_LT (reply[i], 0x80) << "reply byte " << i;
        }
    }

    // A null pointer with a length of 5 has to be turned away before a byte is read.
    EXPECT_TRUE (model.handleMessage (nullptr, 5).packets.empty());
}
