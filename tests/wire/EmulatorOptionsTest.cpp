// The virtual amplifier's command line.

#include "tools/emulator/EmulatorOptions.h"

#include <gtest/gtest.h>

#include <random>

using emulator::parseCommandLine;
using emulator::ReplyKind;

TEST (EmulatorCommandLine, DefaultsDescribeAStockAmplifier)
{
    // --dir is the one option that must be given, so everything else checked here is a default.
    // ASSERT_EQ stops the test on a parse error, because the options would then say nothing about
    // the defaults.
    const auto parsed = parseCommandLine ({ "--dir", "/tmp/ports" });
    ASSERT_EQ (parsed.error, "");
    const auto& o = parsed.options;
    EXPECT_EQ (o.folder, "/tmp/ports");
    EXPECT_EQ (o.portName, "Orvik GO");
    EXPECT_EQ (o.deviceName, "Orvik GO");
    EXPECT_EQ (o.serialNumber, "OG26A0000001");
    EXPECT_EQ (o.fwVersion, (std::array<uint8_t, 4> { 1, 12, 0, 0 }));
    EXPECT_EQ (o.btVersion, "1.06");
    EXPECT_EQ (o.status, 1);
    // These three values are the ones behind the battery bytes expected in EmulatorModelTest.cpp,
    // so changing a default here means working out that packed record again.
    EXPECT_EQ (o.battery.voltage, 3700);
    EXPECT_EQ (o.battery.temperatureAdc, 1234);
    EXPECT_FLOAT_EQ (o.battery.temperature, 25.5f);
    EXPECT_EQ (o.identity, (std::vector<uint8_t> { 0x4F, 0x47, 0x01, 0x00 }));
    EXPECT_FALSE (o.trace || o.startUnplugged || o.faults.noise || o.faults.silentBootloader || o.faults.endlessSysex);
    EXPECT_FALSE (o.plugAfterMs || o.unplugAfterMs || o.faults.unplugAtChunk);
    EXPECT_EQ (o.latencyMs, 0);
    EXPECT_EQ (o.reenumerationMs, 1000);
    EXPECT_TRUE (o.saveFlashPath.empty());
}

TEST (EmulatorCommandLine, EveryOptionIsTaken)
{
    // Almost every value differs from its default, so an option that is parsed but not stored
    // would be noticed. The battery argument is voltage, temperature ADC and temperature in one
    // word, and the identity is a single argument even though it contains spaces.
    const auto parsed = parseCommandLine ({
        "--dir", "d", "--name", "Orvik GO 2", "--device-name", "Orvik MINI", "--serial", "X1",
        "--fw-version", "1.13.0.189", "--bt-version", "1.1", "--status", "0", "--battery", "4100,99,-3.25",
        "--identity", "4f 47 02", "--trace", "--unplugged", "--plug-after", "500", "--unplug-after", "0",
        "--save-flash", "f.bin", "--latency", "20", "--reenumerate-ms", "9000", "--refuse-chunk", "3", "--refuse-chunk", "5",
        "--refuse-chunk-always", "7", "--drop-reply", "RetWriteFlash", "--drop-reply", "serial",
        "--silent-bootloader", "--silent-frames", "--silent-bt-reset", "--noise", "--unplug-at-chunk", "9", "--endless-sysex" });
    ASSERT_EQ (parsed.error, "");
    const auto& o = parsed.options;
    EXPECT_EQ (o.portName, "Orvik GO 2");
    EXPECT_EQ (o.deviceName, "Orvik MINI");
    EXPECT_EQ (o.serialNumber, "X1");
    EXPECT_EQ (o.fwVersion, (std::array<uint8_t, 4> { 1, 13, 0, 189 }));
    EXPECT_EQ (o.btVersion, "1.1");
    EXPECT_EQ (o.status, 0);
    EXPECT_EQ (o.battery.voltage, 4100);
    EXPECT_EQ (o.battery.temperatureAdc, 99);
    EXPECT_FLOAT_EQ (o.battery.temperature, -3.25f);
    // Three bytes replace the four default ones entirely; nothing of the old identity is kept at
    // the end.
    EXPECT_EQ (o.identity, (std::vector<uint8_t> { 0x4F, 0x47, 0x02 }));
    EXPECT_TRUE (o.trace && o.startUnplugged);
    EXPECT_EQ (o.plugAfterMs, 500);
    EXPECT_EQ (o.unplugAfterMs, 0);
    EXPECT_EQ (o.saveFlashPath, "f.bin");
    EXPECT_EQ (o.latencyMs, 20);
    EXPECT_EQ (o.reenumerationMs, 9000);
    // Repeating an option adds to the set instead of replacing the earlier value, so 3 and 5 are
    // both refused.
    EXPECT_EQ (o.faults.refuseChunkOnce, (std::set<int> { 3, 5 }));
    EXPECT_EQ (o.faults.refuseChunkAlways, (std::set<int> { 7 }));
    // The two names follow different styles: bootloader replies go by the name sent on the wire,
    // numbered answers by a short word such as serial.
    EXPECT_EQ (o.faults.dropReplyOnce, (std::set<ReplyKind> { ReplyKind::retWriteFlash, ReplyKind::serialNumber }));
    EXPECT_TRUE (o.faults.silentBootloader && o.faults.silentFrames && o.faults.silentBluetoothReset && o.faults.noise);
    EXPECT_EQ (o.faults.unplugAtChunk, 9);
    EXPECT_TRUE (o.faults.endlessSysex);
}

TEST (EmulatorCommandLine, AcknowledgementAndFloodFaultsAreParsed)
{
    const auto parsed = parseCommandLine ({ "--dir", "d", "--refuse-chunk-twice", "4", "--drop-ack", "0", "--drop-ack", "11",
                                            "--duplicate-ack", "2", "--stale-ack", "3", "--split-replies",
                                            "--chatter-at-chunk", "6", "--flood-identify", "150" });
    ASSERT_EQ (parsed.error, "");
    const auto& f = parsed.options.faults;
    EXPECT_EQ (f.refuseChunkTwice, (std::set<int> { 4 }));
    // Chunk 0 is a valid choice here, unlike for --stale-ack, because dropping an acknowledgement
    // needs no earlier chunk.
    EXPECT_EQ (f.dropAckChunks, (std::set<int> { 0, 11 }));
    EXPECT_EQ (f.duplicateAckChunks, (std::set<int> { 2 }));
    EXPECT_EQ (f.staleAckChunks, (std::set<int> { 3 }));
    EXPECT_TRUE (f.splitReplies);
    EXPECT_EQ (f.chatterAtChunk, 6);
    EXPECT_EQ (f.identifyFlood, 150);

    // Chunk 0 has no previous chunk; a flood needs at least one message.
    for (const auto& bad : { std::vector<std::string> { "--dir", "d", "--stale-ack", "0" },
                             std::vector<std::string> { "--dir", "d", "--flood-identify", "0" },
                             std::vector<std::string> { "--dir", "d", "--chatter-at-chunk", "-1" } })
        EXPECT_NE (parseCommandLine (bad).error, "") << bad[2];
}

TEST (EmulatorCommandLine, IdentityAcceptsHexWithOrWithoutSpaces)
{
    // Case and spacing make no difference, but digits must pair up: the refused inputs below
    // include 4F4, with one digit left over.
    for (const char* text : { "4F470100", "4F 47 01 00", "4f470100" })
        EXPECT_EQ (parseCommandLine ({ "--dir", "d", "--identity", text }).options.identity,
                   (std::vector<uint8_t> { 0x4F, 0x47, 0x01, 0x00 }))
            << text;
}

TEST (EmulatorCommandLine, BadInputIsRefusedWithAMessage)
{
    // Several rows sit just beyond a limit: 128 is the first value above a 7-bit data byte, 256
    // the first above a version byte, and 1.066 has five characters for a four-byte field. The
    // voltage 70000 does not fit the two bytes it has in the battery record. Others, such as 1x
    // and 4G, check that a value is refused when only its beginning is valid.
    const std::vector<std::vector<std::string>> cases = {
        {},                                          // no --dir
        { "--dir" },                                 // missing value
        { "--dir", "d", "--bogus" },
        { "--dir", "d", "--status", "128" },         // not a data byte
        { "--dir", "d", "--status", "-1" },
        { "--dir", "d", "--status", "1x" },
        { "--dir", "d", "--fw-version", "1.2.3" },
        { "--dir", "d", "--fw-version", "1.2.3.256" },
        { "--dir", "d", "--fw-version", "1..2.3" },
        { "--dir", "d", "--bt-version", "1.066" },
        { "--dir", "d", "--battery", "3700,1234" },
        { "--dir", "d", "--battery", "70000,1,1" },
        { "--dir", "d", "--battery", "1,1,warm" },
        { "--dir", "d", "--identity", "4F4" },
        { "--dir", "d", "--identity", "4G" },
        { "--dir", "d", "--name", "a/b" },
        { "--dir", "d", "--name", "" },
        { "--dir", "d", "--latency", "-5" },
        { "--dir", "d", "--reenumerate-ms", "600001" },
        { "--dir", "d", "--plug-after", "soon" },
        { "--dir", "d", "--refuse-chunk", "x" },
        { "--dir", "d", "--drop-reply", "RetSomething" },
        { "--dir", "d", "--serial", std::string (900, 'x') },
        { "--dir", std::string (100, 'd') },          // socket path too long
    };

    for (const auto& arguments : cases)
    {
        const auto parsed = parseCommandLine (arguments);
        std::string joined;
        // Cuts each argument to 20 characters, so a failure message stays readable even for the
        // serial number of 900 letters.
        for (const auto& a : arguments)
            joined += a.substr (0, 20) + " ";
        EXPECT_NE (parsed.error, "") << joined;
    }
}

TEST (EmulatorCommandLine, HelpIsRecognisedAnywhere)
{
    EXPECT_TRUE (parseCommandLine ({ "--dir", "d", "--help" }).helpRequested);
    // Help is recognised without --dir, which would otherwise be an error.
    EXPECT_TRUE (parseCommandLine ({ "-h" }).helpRequested);
}

TEST (EmulatorCommandLine, RandomArgumentsNeverCrash)
{
    // Chosen to provoke trouble: options without their value, options standing where a value
    // belongs, an empty word, a lone dash, a byte that is not valid UTF-8 and a number too large
    // for 64 bits. Complete pairs such as --dir d also turn up by chance, so some lines may parse
    // successfully.
    const std::vector<std::string> words = { "--dir", "d", "--status", "--battery", "1,2,3", "--identity", "--name",
                                             "--fw-version", "1.2.3.4", "", "-", "--noise", "99999999999999999999",
                                             "--refuse-chunk", "--drop-reply", "name", "\xff", "--latency" };
    std::mt19937 random (7);

    for (int round = 0; round < 5000; ++round)
    {
        std::vector<std::string> arguments (random() % 8);
        for (auto& argument : arguments)
            argument = words[random() % words.size()];

        const auto parsed = parseCommandLine (arguments);
        // What a caller can rely on after any input: help was asked for, or there is an error
        // message, or a folder is set. An empty argument list, which random() % 8 can produce, has
        // to end in the error.
        EXPECT_TRUE (parsed.helpRequested || ! parsed.error.empty() || ! parsed.options.folder.empty());
    }
}
