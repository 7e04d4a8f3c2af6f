#pragma once

#include "session/BootloaderCommands.h"
#include "session/DeviceSession.h"
#include "session/ReplyWait.h"
#include "update/AmplifierReopen.h"
#include "update/FirmwareImage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace update
{
/** Rewrites the amplifier's MCU firmware with bootloader commands on the default slot, and
    reports success only when the amplifier runs the new image.

    The run first reads (a file) and checks the image: nothing is sent to the amplifier for an
    image that cannot be written. It refuses to start while more than one MIDI port carries the
    amplifier's port names: two amplifiers of one model cannot be told apart. It then reads the
    firmware status. When the status is 1 it reads which hardware is running (device name and
    type code of "RetFwInfo"), switches the amplifier to update mode and calls
    modeSwitchedCallback, which normally re-opens the connection (reopenDevice). It reads and
    reports the firmware information, checks that the device in update mode is the amplifier it
    switched and the hardware the image's information block is made for, writes the image in
    256-byte WriteFlash chunks, writes status 1, calls doneCallback (the re-open) and reads the
    status and information back: the update succeeded only when the amplifier runs (status 1)
    on the same hardware and, for an image with an information block, reports the image's
    version. The first request after a re-open is sent again while no reply comes, until the
    re-open's bound since the close.

    Result codes: 8 no device, 10 no default slot, 11 status not read, 12 status not written,
    13 the amplifier did not come back after the switch, 14 information not read, 15 image file
    unusable or empty (before anything is sent), 16 writing the flash failed, 17 stopped on
    request, 18 the device is not the amplifier being updated or not the image's hardware (before
    any chunk, or after the write), 19 the amplifier did not come back or answer after the write,
    20 it did not start the new image, 21 it reports another version than the image's. A
    re-open that finds more than one port carrying the amplifier's names ends with 18 too. Each
    failure's context says where it happened ("GetFwStatus", "SetFwStatus 0",
    "GetFwInfo in update mode", "WriteFlash chunk @0x00000300", "GetFwStatus after the update",
    the image) and hands one line saying where and why to reportFailureLine. The steps and the
    information record go to reportLine, in the fixed wording the console prints; the checks of
    the session's own accord print nothing when they pass.

    An acknowledgement counts only for the chunk whose offset it echoes: a late or duplicated
    "RetWriteFlash" of another chunk is skipped, so it can neither pass a refused chunk nor
    shift the acknowledgements of the chunks after it.

    Stopping: when the stop check (if set) answers true, the run ends at its next safe point
    with code 17: after the switch to update mode, before the first chunk or between two chunks
    (a chunk already sent is waited for). A stopped write never writes status 1, so an amplifier
    with a partly written image stays in update mode, where the next run can finish the job.
*/
class FirmwareUpdateSession : public session::DeviceSession
{
public:
    using ProgressCallback = void (*) (device::AmplifierDevice* device, FirmwareUpdateSession* session,
                                       int32_t percent, void* userData);
    /** Re-opens the connection after a mode switch; reopenDevice is the real one. */
    using ReopenCallback = std::function<ReopenOutcome (device::AmplifierDevice& device, FirmwareUpdateSession& session)>;

    /** Sleeps the calling thread for the given milliseconds. */
    using SleepFunction = std::function<void (int32_t milliseconds)>;

    /** A steady clock in milliseconds. */
    using Clock = std::function<int64_t()>;

    /** Writes the image file at path, read during the run. */
    explicit FirmwareUpdateSession (std::string path);

    /** Writes size bytes at data, which the caller keeps alive during the run. */
    FirmwareUpdateSession (const uint8_t* data, int32_t size);

    session::OperationResult run (device::AmplifierDevice* device) override;

    /** Writes the image chunk by chunk on slot; each chunk refused once is sent once more.
        Reports progress after every accepted chunk. Nothing is sent for size <= 0 (the run
        refuses an empty image before it gets here). A failure's context names the chunk
        ("WriteFlash chunk @0x00000300"); its code is flashWriteFailed, or stoppedOnRequest
        when the stop check ended the write before a chunk. */
    session::OperationResult writeFlash (device::AmplifierDevice* device, int slot, const uint8_t* image, int32_t size);

    void setProgressCallback (ProgressCallback callback, void* userData);
    void setModeSwitchedCallback (ReopenCallback callback);
    void setDoneCallback (ReopenCallback callback);

    /** Asked between the steps and chunks of a run whether to stop there; may be called on
        the run's thread only. An empty check never stops. */
    void setStopCheck (std::function<bool()> check);

    /** Replaces the real sleep used by the delays and by reopenDevice (for tests, or a sleep
        that ends early when the run is to stop). */
    void setSleepFunction (SleepFunction function);

    /** Sleeps with the session's sleep function; does nothing for 0 or less. */
    void sleepFor (int32_t milliseconds) const;

    /** Replaces the steady clock that bounds the waits for the amplifier (for tests). */
    void setClock (Clock clock);

    /** The session's clock now, in milliseconds. */
    int64_t nowMs() const;

    /** True once the stop check asks the run to stop. */
    bool stopRequested() const { return stopCheck && stopCheck(); }

    std::string firmwarePath;
    protocol::bootloader::MessageBuffer sendBuffer {};
    protocol::bootloader::MessageBuffer replyBuffer {};
    ProgressCallback progressCallback = nullptr;
    void* progressUserData = nullptr;
    const uint8_t* imageData = nullptr;
    int32_t imageSize = 0;
    bool loadFromFile = false;
    int32_t stepDelayMs = 0;    ///< before the information request, before writing, after the last status write
    int32_t chunkDelayMs = 0;   ///< before every WriteFlash send
    ReopenCallback modeSwitchedCallback;
    ReopenCallback doneCallback;

    /** How long each wait for an acknowledgement may take (tests shorten it). */
    session::ReplyWaitLimits ackWaitLimits;

    /** How long each wait for the answer to the first request after a re-open may take
        before it is asked again (tests shorten it). */
    session::ReplyWaitLimits firstReplyAfterReopenLimits;

    /** The pace and bounds of reopenDevice. */
    ReopenTiming reopenTiming;

private:
    /** What the waits for the current chunk's acknowledgement saw. */
    struct ChunkReport
    {
        int staleAcks = 0;           ///< acknowledgements of other chunks skipped
        int lastStatus = -1;         ///< status byte of the last matching acknowledgement
        std::string missingReply;    ///< why no acknowledgement came, if none did
    };

    /** Hands line to the failure report and returns the failure code with context where. */
    session::OperationResult failWithLine (session::ResultCode code, std::string where, const std::string& line);

    /** failWithLine for a bootloader exchange: context command, line "<command> failed: <why>". */
    session::OperationResult failExchange (session::ResultCode code, const char* command, const std::string& why);

    /** "WriteFlash chunk @0x%08x": how the failure context names a chunk. */
    static std::string chunkContext (int32_t offset);

    /** Reports why the chunk failed; the failure names the chunk in its context. */
    session::OperationResult reportChunkFailure (int32_t offset, const char* why);

    /** Loads the file (loadFromFile) or checks the caller's bytes, and finds the image's
        information block; code 15 for an image that cannot be written. */
    session::OperationResult prepareImage();

    /** Everything from the status read on, with the image prepared. */
    session::OperationResult runWithImage (device::AmplifierDevice& device, int slot);

    /** Code 18 unless reported (what the device said "when") is the image block's hardware and,
        when given, the hardware that was running before the switch. */
    session::OperationResult checkHardware (const protocol::bootloader::FwInfo& reported, const protocol::bootloader::FwInfo* beforeSwitch, const char* when);

    /** Notes when the re-open begins (the bound of asking again counts from it) and calls callback. */
    ReopenOutcome reopen (const ReopenCallback& callback, device::AmplifierDevice& device);

    /** How the first request after the last re-open is asked: again while the re-open's bound
        has time left. */
    session::ReadAsking askingAfterReopen();

    /** After status 1: the done callback, then the read-back that decides success. updated is
        what the amplifier reported in update mode, before the write. */
    session::OperationResult confirmNewImageRuns (device::AmplifierDevice& device, int slot, const protocol::bootloader::FwInfo& updated);

    /** Sends the chunk in sendBuffer and waits for its acknowledgement: the reply's length, or
        nothing (why in chunkReport) when it could not be sent or none came. */
    std::optional<int> sendChunkAndWait (device::AmplifierDevice& device, int slot, int frameLength);
    void releaseLoadedImage();

    SleepFunction sleepFunction;
    Clock clock;
    int64_t reopenStartedMs = 0;   ///< when the last re-open closed the connection
    ChunkReport chunkReport;
    std::function<bool()> stopCheck;
    FirmwareImage loadedImage;   ///< the image read from firmwarePath during a run
    std::optional<protocol::bootloader::FwInfo> imageBlock; ///< the image's sound information block, if it has one
};

/** The re-open callback: follows the amplifier through its re-enumeration with
    reopenAfterModeSwitch, paced by the session's sleep function, clock, stop check and
    reopenTiming. */
ReopenOutcome reopenDevice (device::AmplifierDevice& device, FirmwareUpdateSession& session);
} // namespace update
