// The MCU update against a misbehaving amplifier, run as the real updater against the virtual
// amplifier: whatever goes wrong, the updater never reports success it did not achieve, the
// amplifier is left in update mode, and a second run completes with the right flash.

#include "e2e/UpdaterRun.h"
#include "update/vendor/BluetoothFirmwareFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

using testsupport::TemporaryFolder;
using testsupport::VirtualAmplifier;

namespace
{
/** 3000 bytes: twelve chunks, 0 to 11, with a valid information block. */
constexpr int imageSize = 3000;

std::string writeImage (const TemporaryFolder& folder)
{
    return e2e::writeTestImage (folder, imageSize);
}

struct FailingUpdate
{
    const char* name;
    std::vector<std::string> faults;
    bool unplugs;   ///< the amplifier vanishes and must be plugged in again
};

void PrintTo (const FailingUpdate& update, std::ostream* os) { *os << update.name; }

class UpdateInterrupted : public testing::TestWithParam<FailingUpdate>
{
};

/** What every run must show: the update took no longer than the bound and did not claim success. */
void expectFailedWithinBound (const e2e::UpdaterRun& run, std::chrono::steady_clock::duration took)
{
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.output.find ("Firmware upgraded!"), std::string::npos) << run.output;
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Firmware upgrade failed! Error code is 16" })) << run.output;
    EXPECT_LT (took, std::chrono::seconds (30));
}
} // namespace

TEST_P (UpdateInterrupted, NeverReportsSuccessLeavesUpdateModeAndASecondRunCompletes)
{
    const auto& update = GetParam();
    TemporaryFolder ports;
    const auto image = writeImage (ports);

    // Status 0 from the start spares the switch and its re-enumeration.
    std::vector<std::string> options { "--status", "0", "--save-flash", ports / "flash.bin" };
    options.insert (options.end(), update.faults.begin(), update.faults.end());
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, options);
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    const auto started = std::chrono::steady_clock::now();
    const auto failed = e2e::runUpdater (ports.path, { "--path", image }, 60000);
    expectFailedWithinBound (failed, std::chrono::steady_clock::now() - started);

    // Failure lines go to standard error, saying which chunk and why.
    EXPECT_NE (failed.output.find ("Failed to write chunk @0x"), std::string::npos) << failed.output;

    if (update.unplugs)
    {
        amplifier.signal (SIGUSR2);
        ASSERT_TRUE (amplifier.waitUntilPlugged());
    }

    const auto second = e2e::runUpdater (ports.path, { "--path", image }, 60000);

    ASSERT_TRUE (second.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (second.output, { "Get FW Status: 0", "Updating: 100%", "Firmware upgraded!" }))
        << second.output;
    EXPECT_EQ (testsupport::readFile (ports / "flash.bin"), testsupport::readFile (image));
    EXPECT_EQ (amplifier.trace().find ("image not started"), std::string::npos) << amplifier.trace();
}

INSTANTIATE_TEST_SUITE_P (
    FirstMiddleAndLastChunk, UpdateInterrupted,
    testing::Values (FailingUpdate { "UnplugFirst", { "--unplug-at-chunk", "0" }, true },
                     FailingUpdate { "UnplugMiddle", { "--unplug-at-chunk", "5" }, true },
                     FailingUpdate { "UnplugLast", { "--unplug-at-chunk", "11" }, true },
                     FailingUpdate { "RefusedFirst", { "--refuse-chunk-twice", "0" }, false },
                     FailingUpdate { "RefusedMiddle", { "--refuse-chunk-twice", "5" }, false },
                     FailingUpdate { "RefusedLast", { "--refuse-chunk-twice", "11" }, false },
                     FailingUpdate { "AckDroppedFirst", { "--drop-ack", "0" }, false },
                     FailingUpdate { "AckDroppedMiddle", { "--drop-ack", "5" }, false },
                     FailingUpdate { "AckDroppedLast", { "--drop-ack", "11" }, false }),
    [] (const testing::TestParamInfo<FailingUpdate>& param) { return std::string (param.param.name); });

//==============================================================================
namespace
{
struct MisbehavingAmplifier
{
    const char* name;
    std::vector<std::string> faults;
    bool succeeds;
};

void PrintTo (const MisbehavingAmplifier& amplifier, std::ostream* os) { *os << amplifier.name; }

class UpdateWithStrayMessages : public testing::TestWithParam<MisbehavingAmplifier>
{
};
} // namespace

TEST_P (UpdateWithStrayMessages, SucceedsWithTheRightFlashOrFailsClearly)
{
    const auto& misbehaving = GetParam();
    TemporaryFolder ports;
    const auto image = writeImage (ports);

    std::vector<std::string> options { "--status", "0", "--save-flash", ports / "flash.bin" };
    options.insert (options.end(), misbehaving.faults.begin(), misbehaving.faults.end());
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, options);
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    const auto run = e2e::runUpdater (ports.path, { "--path", image }, 60000);
    ASSERT_TRUE (run.finished);

    if (misbehaving.succeeds)
    {
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Updating: 100%", "Firmware upgraded!" })) << run.output;
        EXPECT_EQ (testsupport::readFile (ports / "flash.bin"), testsupport::readFile (image));
    }
    else
    {
        EXPECT_EQ (run.output.find ("Firmware upgraded!"), std::string::npos) << run.output;
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Firmware upgrade failed! Error code is 16" })) << run.output;
        // Status 1 (F0 "SetFwStatus" 01 F7) was never sent, so no partial image was started.
        EXPECT_EQ (amplifier.trace().find ("RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P (
    StaleDuplicatedSplitAndFlooded, UpdateWithStrayMessages,
    testing::Values (MisbehavingAmplifier { "DuplicatedAcks", { "--duplicate-ack", "0", "--duplicate-ack", "5" }, true },
                     MisbehavingAmplifier { "StaleAcks", { "--stale-ack", "1", "--stale-ack", "5", "--stale-ack", "11" }, true },
                     MisbehavingAmplifier { "StaleAcceptanceBeforeARefusal", { "--stale-ack", "5", "--refuse-chunk-twice", "5" }, false },
                     MisbehavingAmplifier { "RepliesInTwoPackets", { "--split-replies", "--refuse-chunk", "3" }, true },
                     MisbehavingAmplifier { "IdentifyFlood", { "--flood-identify", "150", "--noise" }, true }),
    [] (const testing::TestParamInfo<MisbehavingAmplifier>& param) { return std::string (param.param.name); });

//==============================================================================
TEST (UpdateWithEndlessChatterSlow, FailsOnceTheWholeWaitForOneAcknowledgementRunsOut)
{
    TemporaryFolder ports;
    const auto image = writeImage (ports);
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--status", "0", "--chatter-at-chunk", "3" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    // A message every 100 ms keeps each 3-second read alive; only the 30-second bound ends it.
    const auto started = std::chrono::steady_clock::now();
    const auto run = e2e::runUpdater (ports.path, { "--path", image }, 90000);
    const auto took = std::chrono::steady_clock::now() - started;

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Updating: 25%", "Firmware upgrade failed! Error code is 16" })) << run.output;
    EXPECT_NE (run.output.find ("Failed to write chunk @0x00000300 on the first attempt: no reply within 30000 ms"), std::string::npos)
        << run.output;
    EXPECT_GE (took, std::chrono::seconds (30));
    EXPECT_LT (took, std::chrono::seconds (45));
    EXPECT_GT (testsupport::countOf (amplifier.trace(), "TX F0 52 65 74 46 77 53 74 61 74 75 73 00 F7"), 200);
}

//==============================================================================
// Two amplifiers of one model answer alike, and the bootloader's replies carry no serial number:
// the updater refuses before it changes anything. An amplifier of another model is no reason.
TEST (UpdateBesideAnotherAmplifier, IsRefusedWithCode18OnlyWhenTheOtherIsOfTheSameModel)
{
    // How the virtual amplifier's trace shows a received "SetFwStatus" and "WriteFlash".
    const std::string setFwStatus = "RX F0 53 65 74 46 77 53 74 61 74 75 73";
    const std::string writeFlash = "RX F0 57 72 69 74 65 46 6C 61 73 68";

    struct Case
    {
        const char* what;
        std::string otherPortName;   ///< "Orvik GO-2" and "2- Orvik GO": how Windows may list a second "Orvik GO"
        bool refused;
    };

    for (const auto& c : { Case { "the same model, numbered by the system", "Orvik GO-2", true },
                           // Listed first, so the updater is connected to the marked one.
                           Case { "the same model, marked as Windows marks a second device", "2- Orvik GO", true },
                           Case { "another model", "Orvik MINI", false } })
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder ports;
        const auto image = writeImage (ports);
        VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--save-flash", ports / "flash.bin" });
        // Left in update mode by an interrupted run, as in a repair shop.
        VirtualAmplifier other (ORVIK_EMULATOR_PATH, ports.path, { "--status", "0" }, c.otherPortName);
        ASSERT_TRUE (amplifier.waitUntilPlugged());
        ASSERT_TRUE (other.waitUntilPlugged());

        const auto run = e2e::runUpdater (ports.path, { "--path", image }, 60000);

        ASSERT_TRUE (run.finished);
        EXPECT_EQ (testsupport::countOf (other.trace(), writeFlash), 0) << other.trace();

        if (c.refused)
        {
            EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Firmware upgrade failed! Error code is 18" })) << run.output;
            EXPECT_NE (run.output.find ("disconnect the other amplifier"), std::string::npos) << run.output;
            EXPECT_EQ (testsupport::countOf (amplifier.trace(), setFwStatus), 0) << amplifier.trace();
            EXPECT_EQ (testsupport::countOf (amplifier.trace(), writeFlash), 0) << amplifier.trace();
        }
        else
        {
            EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Firmware upgraded!" })) << run.output;
            EXPECT_EQ (testsupport::readFile (ports / "flash.bin"), testsupport::readFile (image));
        }
    }
}

// The other paths that change an amplifier refuse as the MCU update does: with a second amplifier
// of the model on ports that do not tell where they are plugged in, --bt and --reset send neither
// amplifier anything after discovery's probe, and say why.
TEST (ChangeBesideAnotherAmplifier, BluetoothUpdateAndFactoryResetLeaveBothAlone)
{
    for (const auto* option : { "--bt", "--reset" })
    {
        for (const auto* otherPortName : { "Orvik GO-2", "2- Orvik GO" })
        {
            SCOPED_TRACE (std::string (option) + " beside \"" + otherPortName + "\"");
            TemporaryFolder ports;
            const auto file = bluetoothfw::buildFirmwareFile ("1.09", bluetoothfw::samplePayload (1024, 3));
            std::ofstream (ports / "ble_firmware.fw", std::ios::binary).write (reinterpret_cast<const char*> (file.data()),
                                                                              static_cast<std::streamsize> (file.size()));
            VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path);
            VirtualAmplifier other (ORVIK_EMULATOR_PATH, ports.path, {}, otherPortName);
            ASSERT_TRUE (amplifier.waitUntilPlugged());
            ASSERT_TRUE (other.waitUntilPlugged());

            const auto run = e2e::runUpdater (ports.path, { option }, 60000, ports.path);

            ASSERT_TRUE (run.finished);
            EXPECT_NE (run.output.find ("refused: more than one MIDI port carries the amplifier's port name"), std::string::npos) << run.output;

            for (const auto* each : { &amplifier, &other })
                EXPECT_EQ (testsupport::countOf (each->trace(), "RX "), 1) << "only the probe\n" << each->trace();
        }
    }
}
