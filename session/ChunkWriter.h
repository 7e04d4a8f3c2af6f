#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"
#include "session/Pacing.h"
#include "session/ReplyWait.h"

#include <cstdint>
#include <functional>
#include <string>

namespace device
{
class AmplifierDevice;
}

namespace session
{
/** Writes an image into an amplifier in update mode, one 256-byte "WriteFlash" chunk after
    the other from offset 0, and waits for each chunk's "RetWriteFlash".

    Only the acknowledgement that echoes the chunk's offset answers it: a late or duplicated
    acknowledgement of another chunk is skipped and counted, so it can neither pass a refused
    chunk nor shift the acknowledgements of the chunks after it. A chunk whose acknowledgement
    carries a status other than "accepted" is sent exactly once more.

    A chunk that is not acknowledged, or refused twice, ends the write with flashWriteFailed,
    context "WriteFlash chunk @0x00000300" and the reason "Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms, 0 stale
    acknowledgements skipped" ("on the resend after a refusal"; "last status 0" when the
    amplifier refused it; "the frame could not be sent").
*/
class ChunkWriter
{
public:
    /** How the write is paced, bounded and followed. Every member may stay empty. */
    struct Options
    {
        int32_t chunkDelayMs = 0;                    ///< slept before every WriteFlash send
        Pacing pacing;                               ///< sleeps chunkDelayMs; its stop check is asked before every chunk
        ReplyWaitLimits ackWaitLimits;               ///< each wait for an acknowledgement
        std::function<void (int percent)> progress;  ///< told after every accepted chunk
    };

    /** Writes to device, reading the acknowledgements from slot. */
    ChunkWriter (device::AmplifierDevice& device, int slot, Options options);

    /** Writes size bytes at image. Nothing is sent for size <= 0. An image too large for the
        offset field, or none, fails with flashWriteFailed before anything is sent; a stop
        asked for before a chunk ends the write with stoppedOnRequest, context
        "before WriteFlash chunk @0x...", no chunk being in flight. */
    OperationResult write (const uint8_t* image, int32_t size);

    /** "WriteFlash chunk @0x%08x": how a failure's context names a chunk. */
    static std::string chunkContext (int32_t offset);

private:
    /** What the waits for the current chunk's acknowledgements saw. */
    struct ChunkReport
    {
        int staleAcks = 0;           ///< acknowledgements of other chunks skipped
        int lastStatus = -1;         ///< status byte of the last matching acknowledgement
        std::string missingReply;    ///< why no acknowledgement came, if none did
    };

    /** Sends the frame and waits for its acknowledgement: true when one came that accepts the
        chunk; what was seen goes to report. */
    bool sendAndAccepted();

    /** The failure of the chunk at offset, with the reason that says what the waits saw. */
    OperationResult chunkFailed (int32_t offset, const char* attempt) const;

    device::AmplifierDevice& device;
    int slot;
    Options options;
    ChunkReport report;
    protocol::bootloader::MessageBuffer frame {};
    protocol::bootloader::MessageBuffer replyBuffer {};
};
} // namespace session
