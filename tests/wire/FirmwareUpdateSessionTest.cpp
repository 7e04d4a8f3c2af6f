#include "update/FirmwareUpdateSession.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace wiretest;
using qm::FirmwareUpdateSession;

namespace
{
/** The amplifier's bootloader as the update session meets it: answers status, information
    and WriteFlash requests and keeps what was flashed. */
struct FakeBootloader
{
    uint8_t status = 1;
    bootloader::FwInfo info;
    std::vector<uint8_t> acks;           ///< write status per WriteFlash received; 1 after the list
    std::vector<Bytes> beforeEachAck;    ///< sent ahead of every acknowledgement
    std::vector<uint8_t> flash;
    std::vector<uint8_t> statusWrites;
    int writeFlashCount = 0;
    bool blockSumsRight = true;

    void attach (ScriptedDevice& device)
    {
        device.responder = [this] (ScriptedDevice& d, const Bytes& message) { answer (d, message); };
    }

    void answer (ScriptedDevice& device, const Bytes& message)
    {
        if (startsWithName (message, "GetFwStatus"))
            device.deliver (asciiMessage ("RetFwStatus", { status }));
        else if (startsWithName (message, "SetFwStatus"))
            statusWrites.push_back (message[12]);
        else if (startsWithName (message, "GetFwInfo"))
            device.deliver (fwInfoReply (info));
        else if (startsWithName (message, "WriteFlash"))
            writeChunk (device, message);
    }

    void writeChunk (ScriptedDevice& device, const Bytes& frame)
    {
        EXPECT_EQ (frame.size(), 310u);
        const auto offset = static_cast<size_t> (frame[11] | (frame[12] << 7) | (frame[13] << 14) | (frame[14] << 21));
        uint8_t block[300] = {};
        qm::decodeSevenBits (frame.data() + 15, block, 294);

        unsigned sum = 0;

        for (int i = 0; i < 256; ++i)
            sum += block[i];

        blockSumsRight = blockSumsRight && (sum & 0xFF) == block[256];

        if (flash.size() < offset + 256)
            flash.resize (offset + 256);

        std::copy (block, block + 256, flash.begin() + static_cast<std::ptrdiff_t> (offset));

        const auto index = static_cast<size_t> (writeFlashCount++);

        for (auto& message : beforeEachAck)
            device.deliver (message);

        device.deliver (writeFlashReply (index < acks.size() ? acks[index] : 1));
    }
};

std::vector<uint8_t> testImage (size_t size)
{
    std::vector<uint8_t> image (size);

    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t> (i * 31 + 7);

    return image;
}

void recordProgress (qmhw::QmDevice*, FirmwareUpdateSession*, int32_t percent, void* userData)
{
    static_cast<std::vector<int>*> (userData)->push_back (percent);
}

/** A session that sleeps nothing and records its sleeps. */
struct Harness
{
    ScriptedDevice device;
    FakeBootloader amplifier;
    std::vector<int32_t> sleeps;
    std::vector<int> progress;

    Harness() { amplifier.attach (device); }

    void prepare (FirmwareUpdateSession& session)
    {
        session.setSleepFunction ([this] (int32_t ms) { sleeps.push_back (ms); });
        session.setProgressCallback (recordProgress, &progress);
    }

    bool runQuietly (FirmwareUpdateSession& session)
    {
        testing::internal::CaptureStdout();
        const auto result = session.run (&device);
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    std::string output;
};

// Returns the path for the session to open. The stream has closed by the time the caller has the
// path, so the bytes are complete on disk; removing the file is left to the caller.
std::string writeTemporaryFile (const std::string& name, const std::vector<uint8_t>& bytes)
{
    const auto path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    return path;
}
} // namespace

//==============================================================================
TEST (FirmwareUpdate, AThousandByteImageIsWrittenInFourChunksReporting25To100Percent)
{
    Harness h;
    const auto image = testImage (1000);
    FirmwareUpdateSession session (image.data(), 1000);
    h.prepare (session);
    session.setModeSwitchedCallback (qm::reopenDevice);
    session.setDoneCallback (qm::reopenDevice);

    ASSERT_TRUE (h.runQuietly (session)) << h.output;
    EXPECT_EQ (session.errorCode, 0);
    EXPECT_EQ (h.progress, std::vector<int> ({ 25, 51, 76, 100 }));

    ASSERT_EQ (h.amplifier.flash.size(), 1024u);
    EXPECT_TRUE (std::equal (image.begin(), image.end(), h.amplifier.flash.begin()));
    EXPECT_TRUE (h.amplifier.blockSumsRight);
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0, 1 }));

    // Both callbacks re-open the connection after a five-second pause.
    EXPECT_EQ (h.device.closeCount, 2);
    EXPECT_EQ (h.device.openCount, 2);
    EXPECT_EQ (h.sleeps, std::vector<int32_t> ({ 5000, 5000 }));
}

TEST (FirmwareUpdate, TheRunPrintsItsStepsAndTheInformationRecord)
{
    Harness h;
    auto& info = h.amplifier.info;
    info.deviceName = { 'O', 'G', 'O', '1' };
    info.deviceTypeCode = 10;
    info.bootloaderVersion = { 1, 2, 0, 0 };
    info.btVersion = { '0', '2', '1', '7' };
    info.fwVersion = { 1, 13, 0, 189 };
    info.fwLength = 187735;
    info.checksum = -5;

    for (int i = 0; i < 8; ++i)
        info.sectors[static_cast<size_t> (i)] = { 100 + i, -i };

    const auto image = testImage (10);
    FirmwareUpdateSession session (image.data(), 10);
    h.prepare (session);
    ASSERT_TRUE (h.runQuietly (session));

    EXPECT_EQ (h.output,
               "Get FW SID: 0\n"
               "Get FW Status: 1\n"
               "Set FW Status as 0\n"
               "Will sleep for 0 ms\n"
               "Sending GetFwInfo command\n"
               "Sent GetFwInfo command\n"
               "Got FW Info:\n"
               "Device Name: OGO1\n"
               "Device Type Code: 10\n"
               "Bootloader Version: 1.2.0.0\n"
               "BT Version: 0217\n"
               "FW Version: 1.13.0.189\n"
               "FW Length: 187735\n"
               "Checksum: -5\n"
               "Sector len: 100 & checksum: 0\n"
               "Sector len: 101 & checksum: -1\n"
               "Sector len: 102 & checksum: -2\n"
               "Sector len: 103 & checksum: -3\n"
               "Sector len: 104 & checksum: -4\n"
               "Sector len: 105 & checksum: -5\n"
               "Sector len: 106 & checksum: -6\n");
}

TEST (FirmwareUpdate, AStatusOtherThanOneSkipsTheSwitchToUpdateMode)
{
    Harness h;
    h.amplifier.status = 0;
    const auto image = testImage (300);
    FirmwareUpdateSession session (image.data(), 300);
    h.prepare (session);
    session.setModeSwitchedCallback (qm::reopenDevice);

    ASSERT_TRUE (h.runQuietly (session));
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 1 }));
    EXPECT_EQ (h.device.openCount, 0);
    EXPECT_EQ (h.output.find ("Set FW Status as 0"), std::string::npos);
}

TEST (FirmwareUpdate, AnEmptyImageSendsNoChunkAndStillSucceeds)
{
    Harness h;
    FirmwareUpdateSession session (nullptr, 0);
    h.prepare (session);

    ASSERT_TRUE (h.runQuietly (session));
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 0);
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0, 1 }));
    EXPECT_TRUE (h.progress.empty());
}

TEST (FirmwareUpdate, ARefusedChunkIsSentExactlyOnceMore)
{
    Harness h;
    h.amplifier.acks = { 1, 0, 1 };
    const auto image = testImage (700);
    FirmwareUpdateSession session (image.data(), 700);
    h.prepare (session);
    session.chunkDelayMs = 7;

    ASSERT_TRUE (h.runQuietly (session));
    ASSERT_EQ (h.device.countSent ("WriteFlash"), 4);

    std::vector<Bytes> frames;

    for (auto& message : h.device.sent)
        if (startsWithName (message, "WriteFlash"))
            frames.push_back (message);

    EXPECT_EQ (frames[1], frames[2]);
    EXPECT_NE (frames[2], frames[3]);
    EXPECT_EQ (h.progress, std::vector<int> ({ 36, 73, 100 }));

    // The chunk delay comes before every send, the resend included.
    EXPECT_EQ (std::count (h.sleeps.begin(), h.sleeps.end(), 7), 4);
}

TEST (FirmwareUpdate, AChunkRefusedTwiceFailsWithCode16AndStatusOneIsNotWritten)
{
    Harness h;
    h.amplifier.acks = { 1, 0, 0 };
    const auto image = testImage (1000);
    FirmwareUpdateSession session (image.data(), 1000);
    h.prepare (session);

    EXPECT_FALSE (h.runQuietly (session));
    EXPECT_EQ (session.errorCode, 16);
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 3);
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0 }));
    EXPECT_EQ (h.progress, std::vector<int> ({ 25 }));
}

TEST (FirmwareUpdate, OtherRepliesWhileAChunkWaitsAreSkipped)
{
    Harness h;
    h.amplifier.beforeEachAck = { asciiMessage ("RetFwStatus", { 1 }), battStatusReply ({}) };
    const auto image = testImage (600);
    FirmwareUpdateSession session (image.data(), 600);
    h.prepare (session);

    ASSERT_TRUE (h.runQuietly (session));
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 3);
    EXPECT_EQ (h.progress, std::vector<int> ({ 42, 85, 100 }));
}

TEST (FirmwareUpdate, StepDelaysAreAnnouncedAndSleptThreeTimes)
{
    Harness h;
    const auto image = testImage (10);
    FirmwareUpdateSession session (image.data(), 10);
    h.prepare (session);
    session.stepDelayMs = 250;

    ASSERT_TRUE (h.runQuietly (session));
    EXPECT_NE (h.output.find ("Will sleep for 250 ms\n"), std::string::npos);
    EXPECT_EQ (h.sleeps, std::vector<int32_t> ({ 250, 250, 250 }));
}

//==============================================================================
TEST (FirmwareUpdate, EveryFailureLeavesItsResultCode)
{
    struct Case
    {
        const char* what;
        std::function<void (Harness&, FirmwareUpdateSession&)> setUp;
        int32_t expectedCode;
        int statusWritesOfOne;
    };

    auto refuse = [] (const char* name)
    {
        return [name] (Harness& h, FirmwareUpdateSession&)
        {
            h.device.refuseSend = [name] (const Bytes& m) { return startsWithName (m, name); };
        };
    };

    const std::vector<Case> cases {
        { "status not read", refuse ("GetFwStatus"), 11, 0 },
        { "status 0 not written",
          [] (Harness& h, FirmwareUpdateSession&)
          {
              h.device.refuseSend = [] (const Bytes& m) { return startsWithName (m, "SetFwStatus") && m[12] == 0; };
          },
          12, 0 },
        { "status 1 not written",
          [] (Harness& h, FirmwareUpdateSession&)
          {
              h.device.refuseSend = [] (const Bytes& m) { return startsWithName (m, "SetFwStatus") && m[12] == 1; };
          },
          12, 0 },
        { "device not back",
          [] (Harness& h, FirmwareUpdateSession& s)
          {
              h.device.openResult = false;
              s.setModeSwitchedCallback (qm::reopenDevice);
          },
          13, 0 },
        { "information not read", refuse ("GetFwInfo"), 14, 0 },
        { "chunk not sent", refuse ("WriteFlash"), 16, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        const auto image = testImage (500);
        FirmwareUpdateSession session (image.data(), 500);
        h.prepare (session);
        c.setUp (h, session);

        EXPECT_FALSE (h.runQuietly (session));
        EXPECT_EQ (session.errorCode, c.expectedCode);
        EXPECT_EQ (std::count (h.amplifier.statusWrites.begin(), h.amplifier.statusWrites.end(), 1), c.statusWritesOfOne);
    }
}

TEST (FirmwareUpdate, AModeSwitchFailurePrintsTheSwitchFirst)
{
    Harness h;
    FirmwareUpdateSession session (nullptr, 0);
    h.prepare (session);
    session.setModeSwitchedCallback ([] (qmhw::QmDevice*, FirmwareUpdateSession*, void*) { return false; });

    EXPECT_FALSE (h.runQuietly (session));
    EXPECT_EQ (session.errorCode, 13);
    EXPECT_EQ (h.output, "Get FW SID: 0\nGet FW Status: 1\nSet FW Status as 0\n");
    EXPECT_EQ (h.device.countSent ("GetFwInfo"), 0);
}

TEST (FirmwareUpdate, AMissingDeviceFailsWithCode8)
{
    FirmwareUpdateSession session (nullptr, 0);
    EXPECT_FALSE (session.run (nullptr));
    EXPECT_EQ (session.errorCode, 8);
}

TEST (FirmwareUpdate, AnImageTheOffsetCannotAddressIsNotWrittenAtAll)
{
    Harness h;
    const uint8_t byte = 0;
    FirmwareUpdateSession session (&byte, int32_t { 1 } << 28);   // never read: refused before
    h.prepare (session);

    EXPECT_FALSE (h.runQuietly (session));
    EXPECT_EQ (session.errorCode, 16);
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 0);
}

TEST (FirmwareUpdate, ADoneCallbackResultIsIgnoredAndItIsCalledOnlyOnSuccess)
{
    static int calls = 0;
    calls = 0;
    auto done = [] (qmhw::QmDevice*, FirmwareUpdateSession*, void*) { ++calls; return false; };

    Harness good;
    FirmwareUpdateSession ok (nullptr, 0);
    good.prepare (ok);
    ok.setDoneCallback (done);
    EXPECT_TRUE (good.runQuietly (ok));
    EXPECT_EQ (calls, 1);

    Harness bad;
    bad.amplifier.acks = { 0, 0 };
    const auto image = testImage (10);
    FirmwareUpdateSession failing (image.data(), 10);
    bad.prepare (failing);
    failing.setDoneCallback (done);
    EXPECT_FALSE (bad.runQuietly (failing));
    EXPECT_EQ (calls, 1);
}

//==============================================================================
TEST (FirmwareUpdateFromFile, TheWholeFileIsWrittenAndFreedAfterTheRun)
{
    Harness h;
    const auto image = testImage (1001);   // not a whole number of words
    const auto path = writeTemporaryFile ("orvik-update-1001.bin", image);

    FirmwareUpdateSession session (path);
    EXPECT_TRUE (session.loadFromFile);
    h.prepare (session);
    ASSERT_TRUE (h.runQuietly (session));

    EXPECT_TRUE (std::equal (image.begin(), image.end(), h.amplifier.flash.begin()));
    EXPECT_EQ (h.amplifier.flash[1000], image[1000]);
    EXPECT_EQ (session.imageData, nullptr);
    EXPECT_EQ (session.imageSize, 0);
    std::remove (path.c_str());
}

TEST (FirmwareUpdateFromFile, AnUnusableFileFailsWithCode15BeforeAnythingIsWritten)
{
    const auto large = (std::filesystem::temp_directory_path() / "orvik-update-too-large.bin").string();
    {
        std::ofstream file (large, std::ios::binary | std::ios::trunc);
    }
    std::filesystem::resize_file (large, std::uintmax_t { 1 } << 28);   // sparse, costs no disk

    std::vector<std::pair<const char*, std::string>> cases {
        { "missing", "/nonexistent/orvik/firmware.bin" },
        { "2^28 bytes", large },
    };

    // A sysfs file claims 4096 bytes but yields only a few: a real short read.
    const std::string shortFile = "/sys/devices/system/cpu/online";

    if (std::filesystem::exists (shortFile))
        cases.push_back ({ "short read", shortFile });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        Harness h;
        FirmwareUpdateSession session (c.second);
        h.prepare (session);

        testing::internal::CaptureStderr();
        EXPECT_FALSE (h.runQuietly (session));
        const auto errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ (session.errorCode, 15);
        EXPECT_NE (errors.find (c.second), std::string::npos);
        EXPECT_EQ (h.device.countSent ("WriteFlash"), 0);
        EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0 }));
        EXPECT_EQ (session.imageData, nullptr);
    }

    std::remove (large.c_str());
}

//==============================================================================
// Stopping on request (the window is being closed): the run ends at a safe point, never
// in the middle of a chunk, and never writes status 1 over a partly written image.
TEST (FirmwareUpdateStop, AStopBetweenChunksEndsWithCode17AfterTheChunkInFlightAndLeavesUpdateMode)
{
    struct Case
    {
        int chunksBeforeStop;
    };

    for (const auto& each : { Case { 1 }, Case { 3 } })
    {
        SCOPED_TRACE (each.chunksBeforeStop);
        Harness h;
        const auto image = testImage (1000);
        FirmwareUpdateSession session (image.data(), 1000);
        h.prepare (session);

        // Asked from the progress report: the stop arrives while the next chunk is due.
        session.setStopCheck ([&h, stopAfter = each.chunksBeforeStop] { return static_cast<int> (h.progress.size()) >= stopAfter; });

        EXPECT_FALSE (h.runQuietly (session));
        EXPECT_EQ (session.errorCode, 17);
        EXPECT_EQ (h.device.countSent ("WriteFlash"), each.chunksBeforeStop);
        EXPECT_EQ (h.amplifier.writeFlashCount, each.chunksBeforeStop) << "every chunk sent was acknowledged before stopping";
        EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0 })) << "status 1 was written over a partial image";
    }
}

TEST (FirmwareUpdateStop, AStopDuringTheSwitchToUpdateModeWritesNothing)
{
    Harness h;
    const auto image = testImage (1000);
    FirmwareUpdateSession session (image.data(), 1000);
    h.prepare (session);
    session.setModeSwitchedCallback (qm::reopenDevice);

    // The stop comes while the connection is being re-opened (during its wait).
    bool stop = false;
    session.setSleepFunction ([&stop] (int32_t) { stop = true; });
    session.setStopCheck ([&stop] { return stop; });

    EXPECT_FALSE (h.runQuietly (session));
    EXPECT_EQ (session.errorCode, 17);
    EXPECT_EQ (h.device.countSent ("GetFwInfo"), 0);
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 0);
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0 }));
}

TEST (FirmwareUpdateStop, ACheckThatNeverStopsChangesNothing)
{
    Harness h;
    const auto image = testImage (1000);
    FirmwareUpdateSession session (image.data(), 1000);
    h.prepare (session);
    int asked = 0;
    session.setStopCheck ([&asked] { ++asked; return false; });

    ASSERT_TRUE (h.runQuietly (session)) << h.output;
    EXPECT_GE (asked, 4) << "the check is asked before every chunk";
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0, 1 }));
    EXPECT_EQ (h.progress, std::vector<int> ({ 25, 51, 76, 100 }));
}
