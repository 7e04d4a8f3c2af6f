/*
 * Checks how the chunk writer cuts an image into 256-byte chunks, waits for each acknowledgement
 * and chooses between going on, resending and failing. A test sets faults on the fake bootloader
 * and limits in the options, then calls the harness's write, which runs a new writer on the
 * scripted device and keeps its result. The recorded sleeps, progress and frames, and the flash
 * the fake filled, are then compared with what the image demands. Faults and options have to be
 * set before write, since the whole exchange happens inside it.
 */
#include "session/ChunkWriter.h"
#include "wire/FakeBootloader.h"
#include "wire/PrintingLineSink.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace wiretest;

namespace
{
/** A chunk writer on a fake bootloader's default slot that sleeps nothing and records its
    sleeps, its progress and its failure line. */
struct WriterHarness
{
    ScriptedDevice device;
    FakeBootloader amplifier;
    session::ChunkWriter::Options options;
    std::vector<int32_t> sleeps;
    std::vector<int> progress;
    std::string reason;   ///< the failed write's reason

    WriterHarness()
    {
        amplifier.attach (device);
        // Both lambdas hold this harness's address, so a copied harness would still record into
        // the original one.
        options.pacing.sleep = [this] (int ms) { sleeps.push_back (ms); };
        options.progress = [this] (int percent) { progress.push_back (percent); };
    }

    session::OperationResult write (const std::vector<uint8_t>& image)
    {
        testing::internal::CaptureStderr();
        const auto result = session::ChunkWriter (device, device.defaultSlot(), options).write (image.data(), static_cast<int32_t> (image.size()));
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "") << "the writer hands its failure line up in the result";
        reason = result.reason;
        return result;
    }

    std::vector<Bytes> writeFlashFrames() const
    {
        std::vector<Bytes> frames;

        for (auto& message : device.sent)
            if (startsWithName (message, "WriteFlash"))
                frames.push_back (message);

        return frames;
    }
};
} // namespace

//==============================================================================
TEST (ChunkWriter, ARefusedChunkIsSentExactlyOnceMore)
{
    WriterHarness h;
    // One entry answers one send: chunk 0 is accepted, chunk 1 refused, its resend accepted. The
    // 700 bytes make three chunks, so the fourth send runs past the list and is accepted too.
    h.amplifier.acks = { 1, 0, 1 };
    h.options.chunkDelayMs = 7;
    const auto image = testImage (700);

    ASSERT_TRUE (h.write (image).succeeded());
    const auto frames = h.writeFlashFrames();
    ASSERT_EQ (frames.size(), 4u);

    EXPECT_EQ (frames[1], frames[2]);
    EXPECT_NE (frames[2], frames[3]);
    // Percentages are cut, not rounded, and come once per accepted chunk: 256 of 700 is 36.6 and
    // 512 of 700 is 73.1, giving 36 and 73.
    EXPECT_EQ (h.progress, std::vector<int> ({ 36, 73, 100 }));
    EXPECT_TRUE (std::equal (image.begin(), image.end(), h.amplifier.flash.begin()));

    // The chunk delay comes before every send, the resend included.
    EXPECT_EQ (h.sleeps, std::vector<int32_t> ({ 7, 7, 7, 7 }));
}

TEST (ChunkWriter, AChunkRefusedTwiceFailsWithCode16AndItsOffset)
{
    WriterHarness h;
    // The second refusal of chunk 1 ends the write: three sends in all, and progress stays at 25,
    // from 256 of 1000 bytes.
    h.amplifier.acks = { 1, 0, 0 };

    const auto result = h.write (testImage (1000));
    EXPECT_EQ (result.number(), 16);
    EXPECT_EQ (result.context, "WriteFlash chunk @0x00000100");
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 3);
    EXPECT_EQ (h.progress, std::vector<int> ({ 25 }));
}

TEST (ChunkWriter, OtherRepliesWhileAChunkWaitsAreSkipped)
{
    WriterHarness h;
    h.amplifier.beforeEachAck = { asciiMessage ("RetFwStatus", { 1 }), battStatusReply ({}) };

    ASSERT_TRUE (h.write (testImage (600)).succeeded());
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 3);
    EXPECT_EQ (h.progress, std::vector<int> ({ 42, 85, 100 }));
}

//==============================================================================
// An acknowledgement belongs to the chunk whose offset it echoes.
TEST (ChunkWriterAcknowledgements, AcknowledgementsOfOtherChunksNeverCountForTheCurrentOne)
{
    struct Case
    {
        const char* what;
        std::function<void (FakeBootloader&)> setUp;
        bool succeeds;
        int writeFlashSent;
        const char* errorLine;
    };

    const std::vector<Case> cases {
        { "a duplicated acknowledgement is skipped by the next chunk",
          [] (FakeBootloader& a) { a.duplicateAt = { 0, 2 }; }, true, 4, "" },
        { "a stale acknowledgement before each real one is skipped",
          [] (FakeBootloader& a) { a.staleBeforeEachAck = true; }, true, 4, "" },
        { "a stale acceptance cannot pass a refused chunk",
          [] (FakeBootloader& a)
          {
              // Chunks 0 and 1 pass and chunk 2, at 512 or 0x200, is refused twice. The reason
              // counts two stale acknowledgements, one for each attempt at that chunk; those met
              // by earlier chunks are not in it.
              a.staleBeforeEachAck = true;
              a.acks = { 1, 1, 0, 0 };
          },
          false, 4,
          "Failed to write chunk @0x00000200 on the resend after a refusal: last status 0, "
          "2 stale acknowledgements skipped" },
        { "a duplicated refusal echoes the same chunk, so it answers the resend: a clear failure",
          [] (FakeBootloader& a)
          {
              // The copy of the refusal is still queued when chunk 1 is resent. It echoes the same
              // offset, so it is taken as the resend's answer, and the acceptance in the third
              // entry comes too late.
              a.acks = { 1, 0, 1 };
              a.duplicateAt = { 1 };
          },
          false, 3,
          "Failed to write chunk @0x00000100 on the resend after a refusal: last status 0, "
          "0 stale acknowledgements skipped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WriterHarness h;
        c.setUp (h.amplifier);
        h.options.ackWaitLimits = { 200, 1000 };
        const auto image = testImage (1000);

        const auto result = h.write (image);
        EXPECT_EQ (result.succeeded(), c.succeeds);
        EXPECT_EQ (h.device.countSent ("WriteFlash"), c.writeFlashSent);
        EXPECT_EQ (h.reason, c.errorLine);

        if (c.succeeds)
            EXPECT_TRUE (std::equal (image.begin(), image.end(), h.amplifier.flash.begin()));
        else
            EXPECT_EQ (result.code, session::ResultCode::flashWriteFailed);
    }
}

TEST (ChunkWriterAcknowledgements, AMissingAcknowledgementFailsTheChunkAfterTheMessageTimeout)
{
    WriterHarness h;
    // Entries count acknowledgements from zero, so chunk 2 at 0x200 gets no answer. The 100 ms
    // limit of a single read runs out long before the 5000 ms bound of the whole wait, and
    // silence, unlike a refusal, brings no resend.
    h.amplifier.silentAt = { 2 };
    h.options.ackWaitLimits = { 100, 5000 };

    const auto result = h.write (testImage (1000));
    EXPECT_EQ (result.number(), 16);
    EXPECT_EQ (result.context, "WriteFlash chunk @0x00000200");
    EXPECT_EQ (h.reason, "Failed to write chunk @0x00000200 on the first attempt: no reply within 100 ms, "
                         "0 stale acknowledgements skipped");
}

TEST (ChunkWriterAcknowledgements, AnAmplifierThatKeepsChatteringCannotHoldTheWaitBeyondItsBound)
{
    WriterHarness h;
    std::atomic<bool> chatter { false };
    std::thread chatterer;
    h.amplifier.silentAt = { 1 };
    h.amplifier.onSilence = [&] (ScriptedDevice& device)
    {
        // Another message every 10 ms, each well within the 100 ms a single read may take.
        chatter = true;
        // The thread outlives this callback, so the device and the flag it refers to have to live
        // until the join below.
        chatterer = std::thread ([&device, &chatter]
        {
            while (chatter)
            {
                device.deliver (asciiMessage ("RetFwStatus", { 0 }));
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    };
    h.options.ackWaitLimits = { 100, 500 };

    const auto started = std::chrono::steady_clock::now();
    const auto result = h.write (testImage (1000));
    const auto took = std::chrono::steady_clock::now() - started;
    // The flag has to fall before the join, or the thread would loop forever. A std::thread
    // destroyed while joinable ends the process, and joinable is false if the silence never came.
    chatter = false;

    if (chatterer.joinable())
        chatterer.join();

    EXPECT_EQ (result.number(), 16);
    // Without the chatter the write would fail after 100 ms; reaching 500 shows that the messages
    // kept the read limit from expiring while the overall bound held. The upper limit leaves room
    // for a slow machine.
    EXPECT_GE (took, std::chrono::milliseconds (500));
    EXPECT_LT (took, std::chrono::milliseconds (3000));
    EXPECT_EQ (h.reason, "Failed to write chunk @0x00000100 on the first attempt: no reply within 500 ms, "
                         "0 stale acknowledgements skipped");
}
