#include "session/ChunkWriter.h"

#include "device/AmplifierDevice.h"
#include "protocol/Definitions.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace session
{
ChunkWriter::ChunkWriter (device::AmplifierDevice& deviceToWrite, int replySlot, Options writeOptions)
    : device (deviceToWrite), slot (replySlot), options (std::move (writeOptions))
{
}

std::string ChunkWriter::chunkContext (int32_t offset)
{
    char text[32];
    std::snprintf (text, sizeof (text), "WriteFlash chunk @0x%08x", static_cast<unsigned> (offset));
    return text;
}

OperationResult ChunkWriter::write (const uint8_t* image, int32_t size)
{
    using namespace protocol::bootloader::writeflash;

    if (size <= 0)
        return OperationResult::success();

    // The offset field cannot address more; wrapped offsets would overwrite the start.
    if (image == nullptr || size >= maxImageSize)
        return OperationResult::failure (ResultCode::flashWriteFailed,
                                         "WriteFlash of " + std::to_string (size) + " bytes: no device, no image or too large");

    int32_t offset = 0;

    while (offset < size)
    {
        // The one safe point inside the write: no chunk is in flight.
        if (options.pacing.stopRequested())
            return OperationResult::failure (ResultCode::stoppedOnRequest, "before " + chunkContext (offset));

        // Every byte of the 310 that are sent is written anew, so the buffer is not cleared first.
        const auto carried = protocol::bootloader::buildWriteFlashFrame (image, size, offset, frame);

        if (carried <= 0)
            return OperationResult::failure (ResultCode::flashWriteFailed, chunkContext (offset));

        report = {};

        // A refused chunk gets exactly one more chance; a chunk not acknowledged gets none.
        if (! sendAndAccepted())
        {
            if (! report.missingReply.empty())
                return chunkFailed (offset, "on the first attempt");

            if (! sendAndAccepted())
                return chunkFailed (offset, "on the resend after a refusal");
        }

        offset += carried;

        // 64-bit product: the image may be larger than 32-bit arithmetic allows here.
        const auto percent = std::min<int64_t> (100, static_cast<int64_t> (offset) * 100 / size);

        if (options.progress)
            options.progress (static_cast<int> (percent));
    }

    return OperationResult::success();
}

bool ChunkWriter::sendAndAccepted()
{
    using namespace protocol::bootloader::writeflash;

    options.pacing.sleepFor (options.chunkDelayMs);

    if (! device.send (frame.data(), frameSize))
    {
        report.missingReply = "the frame could not be sent";
        return false;
    }

    // replyBuffer is not cleared first: the status is read only from an acknowledgement that
    // matched, and that was copied into it whole, status byte included.
    // The reply's name as the router tags it, not looked up by its text for every chunk.
    const auto waited = waitForReply (device, slot, replyBuffer, protocol::ReplyName::retWriteFlash,
        [this] (const uint8_t* reply, int length) { return protocol::bootloader::acknowledgesChunk (reply, length, frame); },
        options.ackWaitLimits);

    report.staleAcks += waited.staleReplies;

    if (! waited.received())
    {
        report.missingReply = waited.describeMissingReply();
        return false;
    }

    // The filter matched the offset; the status byte says whether the chunk was taken.
    const auto status = replyBuffer[statusPosition];
    report.lastStatus = status;
    return *waited.length > statusPosition && status == protocol::byteOf (protocol::ChunkStatus::accepted);
}

OperationResult ChunkWriter::chunkFailed (int32_t offset, const char* attempt) const
{
    char line[160];
    const auto reason = report.missingReply.empty() ? "last status " + std::to_string (report.lastStatus) : report.missingReply;

    std::snprintf (line, sizeof (line), "Failed to write chunk @0x%08x %s: %s, %d stale acknowledgements skipped",
                   static_cast<unsigned> (offset), attempt, reason.c_str(), report.staleAcks);
    return OperationResult::failure (ResultCode::flashWriteFailed, chunkContext (offset), line);
}
} // namespace session
