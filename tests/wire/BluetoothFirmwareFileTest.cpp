// The Bluetooth firmware file format and the virtual amplifier's Bluetooth module.

#include "tools/emulator/BluetoothModule.h"
#include "tools/emulator/EmulatorOptions.h"
#include "update/vendor/BluetoothFirmwareFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace bluetoothfw;

// 0xCBF43926 is the published check value of the common CRC-32 for the nine digits. The array has
// no terminating zero, so sizeof counts just the digits. For no input, the all-ones start value
// and the final inversion cancel out to 0.
TEST (BluetoothFirmwareFileFormat, Crc32MatchesTheStandardCheckValue)
{
    const uint8_t text[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    EXPECT_EQ (crc32 (text, sizeof (text)), 0xCBF43926u);
    EXPECT_EQ (crc32 (text, 0), 0u);
}

TEST (BluetoothFirmwareFileFormat, BuiltFileHasTheDocumentedHeaderAndReadsBack)
{
    const std::vector<uint8_t> payload { 0x10, 0x20, 0x30 };
    const auto bytes = buildFirmwareFile ("1.07", payload);

    // Numbers are little-endian: format version 1 at offset 4, header size 0x20 = 32 at 6, payload
    // length 3 at 16. The version text at 8 is filled with zeros up to eight bytes.
    const std::vector<uint8_t> header {
        'O', 'B', 'F', 'W', 0x01, 0x00, 0x20, 0x00, '1', '.', '0', '7', 0, 0, 0, 0,
        0x03, 0x00, 0x00, 0x00,
    };
    // 32 header bytes and 3 payload bytes. This has to be an ASSERT, because the lines below index
    // into the header.
    ASSERT_EQ (bytes.size(), 35u);
    EXPECT_TRUE (std::equal (header.begin(), header.end(), bytes.begin()));
    // The CRC covers the payload alone, not the header.
    EXPECT_EQ (packets::getU32 (&bytes[20]), crc32 (payload.data(), payload.size()));
    EXPECT_TRUE (std::all_of (bytes.begin() + 24, bytes.begin() + 32, [] (uint8_t b) { return b == 0; }));

    FirmwareFile file;
    ASSERT_EQ (parseFirmwareFile (bytes.data(), bytes.size(), file), FileResult::ok);
    EXPECT_EQ (file.version, "1.07");
    EXPECT_EQ (file.payload, payload);
}

TEST (BluetoothFirmwareFileFormat, DamagedFilesAreRefusedWithTheirReason)
{
    const auto good = buildFirmwareFile ("2.1", samplePayload (3000, 9));

    // Each row adds change to the byte at offset, then keeps only the first keep bytes. The rows
    // also fix which check speaks: raising the length from 3000 to 3001 gives truncated, since the
    // file now lacks a byte. "2.1" fills offsets 8 to 10, so a letter at 13 stands after padding;
    // the control character row turns '2' into 0x32 - 0x31 + 0x07 = 0x08.
    const struct { const char* what; size_t offset; int change; size_t keep; FileResult expected; } cases[] {
        { "empty", 0, 0, 0, FileResult::truncated },
        { "header cut", 0, 0, 31, FileResult::truncated },
        { "payload cut", 0, 0, good.size() - 1, FileResult::truncated },
        { "magic", 0, 1, good.size(), FileResult::badMagic },
        { "format version", 4, 1, good.size(), FileResult::unsupportedFormat },
        { "header size", 6, 1, good.size(), FileResult::unsupportedFormat },
        { "version after padding", 13, 0x41, good.size(), FileResult::badVersionText },
        { "control character in version", 8, -0x31 + 0x07, good.size(), FileResult::badVersionText },
        { "length", 16, 1, good.size(), FileResult::truncated },
        { "payload bit", 32 + 1500, 1, good.size(), FileResult::checksumMismatch },
        { "crc", 20, 1, good.size(), FileResult::checksumMismatch },
    };

    for (const auto& c : cases)
    {
        auto bytes = good;
        // Done before the cut, since the "empty" row would otherwise have no byte to index. The
        // cast wraps the sum to one byte.
        bytes[c.offset] = static_cast<uint8_t> (bytes[c.offset] + c.change);
        bytes.resize (c.keep);
        FirmwareFile file;
        EXPECT_EQ (parseFirmwareFile (bytes.data(), bytes.size(), file), c.expected) << c.what;
    }

    // A single byte after the payload is refused too, with a result of its own, so the file size
    // must match the header exactly.
    auto longer = good;
    longer.push_back (0);
    FirmwareFile file;
    EXPECT_EQ (parseFirmwareFile (longer.data(), longer.size(), file), FileResult::lengthMismatch);
    EXPECT_EQ (readFirmwareFile ("/nonexistent/ble_firmware.fw", file), FileResult::cannotOpen);
}

TEST (BluetoothFirmwareFileFormat, OnlyOneToFourPrintableCharactersMakeAVersion)
{
    // An empty vector is how the builder reports bad input. Five characters, a line break and an
    // empty payload are all refused like an empty version.
    EXPECT_TRUE (buildFirmwareFile ("1.07", { 1 }).size() == headerSize + 1);
    EXPECT_TRUE (buildFirmwareFile ("", { 1 }).empty());
    EXPECT_TRUE (buildFirmwareFile ("1.070", { 1 }).empty());
    EXPECT_TRUE (buildFirmwareFile ("1\n", { 1 }).empty());
    EXPECT_TRUE (buildFirmwareFile ("1.07", {}).empty());
}

//==============================================================================
namespace
{
// Layout: type at 0, length at 1, CRC at 5, version at 9, flags at 13. The version may have at
// most four characters; shorter ones keep the zeros after them.
std::vector<uint8_t> beginPacket (uint32_t length, uint32_t crc, const char* version, uint8_t flags)
{
    std::vector<uint8_t> packet (14, 0);
    packet[0] = packets::begin;
    packets::putU32 (&packet[1], length);
    packets::putU32 (&packet[5], crc);
    std::memcpy (&packet[9], version, std::strlen (version));
    packet[13] = flags;
    return packet;
}

// The offset is sent along so that the module can notice a skipped piece. The caller must keep
// offset + size within the payload, as the iterators are not checked.
std::vector<uint8_t> dataPacket (uint32_t offset, const std::vector<uint8_t>& payload, size_t size)
{
    std::vector<uint8_t> packet { packets::data, 0, 0, 0, 0 };
    packets::putU32 (&packet[1], offset);
    packet.insert (packet.end(), payload.begin() + offset, payload.begin() + offset + size);
    return packet;
}

// The version the module runs is passed with each packet; hello is answered with it.
emulator::ModuleReaction send (emulator::BluetoothModule& module, const std::vector<uint8_t>& packet)
{
    return module.handlePacket (packet.data(), packet.size(), "1.06");
}

/** Sends a whole download of payload; returns the reaction to its end (or to the first unanswered packet). */
emulator::ModuleReaction download (emulator::BluetoothModule& module, const std::vector<uint8_t>& payload,
                                   uint32_t announcedCrc)
{
    auto reaction = send (module, beginPacket (static_cast<uint32_t> (payload.size()), announcedCrc, "1.07",
                                               packets::flagRestart));

    // Anything but accept ends the download here, so a refusal comes back to the test unchanged.
    if (reaction.reply != emulator::Bytes { packets::accept })
        return reaction;

    // Only the last piece may be shorter: 5000 bytes go out as four pieces of 1024 and one of 904.
    for (uint32_t offset = 0; offset < payload.size(); offset += 1024)
    {
        reaction = send (module, dataPacket (offset, payload, std::min<size_t> (1024, payload.size() - offset)));

        if (reaction.reply.empty())
            return reaction;
    }

    return send (module, { packets::end });
}

// The result code is read as signed, so negative codes survive. -999 stands for any reply that is
// not a complete done packet, which also keeps short replies from being indexed.
int32_t doneCode (const emulator::ModuleReaction& reaction)
{
    return reaction.reply.size() == 5 && reaction.reply[0] == packets::done
               ? static_cast<int32_t> (packets::getU32 (&reaction.reply[1]))
               : -999;
}
} // namespace

TEST (VirtualBluetoothModule, AnswersHelloWithItsVersion)
{
    emulator::BluetoothModule module ({});
    EXPECT_EQ (send (module, { packets::hello }).reply, (emulator::Bytes { packets::ready, '1', '.', '0', '6' }));
    // Hello must be exactly one byte long; with a byte more it gets no answer, just like an
    // unknown packet type.
    EXPECT_TRUE (send (module, { packets::hello, 0 }).reply.empty());
    EXPECT_TRUE (send (module, { 0x7F }).reply.empty());
}

TEST (VirtualBluetoothModule, TakesAGoodDownloadAndRestartsWithTheNewVersion)
{
    emulator::BluetoothModule module ({});
    const auto payload = samplePayload (5000, 4);
    const auto end = download (module, payload, crc32 (payload.data(), payload.size()));

    EXPECT_EQ (doneCode (end), 0);
    EXPECT_TRUE (end.flashed);
    EXPECT_TRUE (end.restart);
    // The new version is the one announced in the begin packet, and the restart was asked for by
    // its flag.
    EXPECT_EQ (end.newVersion, "1.07");
}

TEST (VirtualBluetoothModule, ChecksTheCrcAndTheLength)
{
    emulator::BluetoothModule module ({});
    const auto payload = samplePayload (5000, 4);

    // One bit of the announced CRC is flipped while the data stay good, so the module has to
    // compute the CRC from what it received.
    const auto badCrc = download (module, payload, crc32 (payload.data(), payload.size()) ^ 1);
    EXPECT_EQ (doneCode (badCrc), packets::resultChecksumMismatch);
    EXPECT_FALSE (badCrc.flashed);

    // The end before all data arrived.
    send (module, beginPacket (5000, 0, "1.07", 0));
    // Only 1024 of the 5000 announced bytes arrive. The end is answered with the length result,
    // not the checksum result.
    send (module, dataPacket (0, payload, 1024));
    EXPECT_EQ (doneCode (send (module, { packets::end })), packets::resultLengthMismatch);

    // A piece out of order is not taken; the answer says where to go on.
    send (module, beginPacket (5000, 0, "1.07", 0));
    const auto skipped = send (module, dataPacket (1024, payload, 1024));
    // The ack carries offset 0, because the second begin started the count afresh and nothing has
    // been taken since.
    EXPECT_EQ (skipped.reply, (emulator::Bytes { packets::ack, 0, 0, 0, 0 }));
}

TEST (VirtualBluetoothModule, InjectedFaults)
{
    // 10240 bytes are ten pieces of 1024, so 50% is reached exactly with the fifth piece, at 5120
    // bytes.
    const auto payload = samplePayload (10240, 5);
    const auto crc = crc32 (payload.data(), payload.size());

    emulator::FaultOptions refuse;
    refuse.bluetoothRefuse = true;
    emulator::BluetoothModule refusing (refuse);
    const auto refused = download (refusing, payload, crc);
    ASSERT_EQ (refused.reply.size(), 5u);
    EXPECT_EQ (refused.reply[0], packets::refuse);

    emulator::FaultOptions stop;
    stop.bluetoothStopAtPercent = 50;
    emulator::BluetoothModule stopping (stop);
    const auto stopped = download (stopping, payload, crc);
    EXPECT_TRUE (stopped.reply.empty());
    EXPECT_EQ (stopped.trace, "bt stopped answering at 50%");
    EXPECT_TRUE (send (stopping, { packets::hello }).reply.empty()) << "it stays silent";
    // Restarting ends the silence although the module still has the same fault options.
    stopping.restart();
    EXPECT_FALSE (send (stopping, { packets::hello }).reply.empty()) << "until it restarts";

    emulator::FaultOptions fail;
    fail.bluetoothFailCode = 42;
    emulator::BluetoothModule failing (fail);
    // Length and CRC are right here, so the code 42 can only come from the injected fault.
    const auto failed = download (failing, payload, crc);
    EXPECT_EQ (doneCode (failed), 42);
    EXPECT_FALSE (failed.flashed);
}

TEST (VirtualBluetoothModule, FaultOptionsAreParsed)
{
    // The value -7 begins with a dash, yet must be read as the value of the option before it and
    // not as another option.
    const auto parsed = emulator::parseCommandLine ({ "--dir", "/tmp/x", "--bt-absent", "--bt-refuse", "--bt-stop-at",
                                                      "30", "--bt-fail-code", "-7", "--silent-probe" });
    ASSERT_EQ (parsed.error, "");
    EXPECT_TRUE (parsed.options.faults.bluetoothAbsent);
    EXPECT_TRUE (parsed.options.faults.bluetoothRefuse);
    EXPECT_EQ (parsed.options.faults.bluetoothStopAtPercent, 30);
    EXPECT_EQ (parsed.options.faults.bluetoothFailCode, -7);
    EXPECT_TRUE (parsed.options.faults.silentProbe);

    // 0 is refused as a fail code, being the code of a successful download. 101 and -1 lie just
    // outside the percentages.
    for (const auto& bad : { std::vector<std::string> { "--bt-fail-code", "0" },
                                                { "--bt-stop-at", "101" }, { "--bt-stop-at", "-1" },
                                                { "--bt-fail-code", "x" } })
    {
        auto arguments = bad;
        // The directory pair is accepted in the command line above, so an error here must come
        // from the bad option.
        arguments.insert (arguments.begin(), { "--dir", "/tmp/x" });
        EXPECT_NE (emulator::parseCommandLine (arguments).error, "") << bad[0] << " " << bad[1];
    }
}
