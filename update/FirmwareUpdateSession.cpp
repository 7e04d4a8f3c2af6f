/*
 * Writes one MCU image into an amplifier and then asks the amplifier whether it really runs it.
 * Control flows through run: the image is prepared first, an amplifier running its firmware is
 * switched to update mode, its hardware is compared, the flash is written chunk by chunk, and
 * status, hardware and version are read back. These steps share sendBuffer, replyBuffer and
 * chunkReport, so a session object can serve one run at a time. Callbacks, clock, sleep function
 * and stop check take effect only if set before the step that uses them. The first step that fails
 * ends the run with its result.
 */
#include "update/FirmwareUpdateSession.h"

#include "device/AmplifierDevice.h"
#include "protocol/Definitions.h"
#include "protocol/ReportLines.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <thread>

namespace update
{
namespace
{
    // Blocks the calling thread; sleepFor falls back to it when no sleep function was set.
    void realSleep (int32_t milliseconds)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    }

    /** Formats one report line from a C format string and hands it on whole: a "%c" of a
        zero byte stays in the line, as the console has always printed it. */
    __attribute__ ((format (printf, 1, 2))) void reportFormatted (const char* format, ...)
    {
        char line[128];
        va_list values;
        va_start (values, format);
        const auto length = std::vsnprintf (line, sizeof (line), format, values);
        va_end (values);

        // vsnprintf returns the length the full text would have had, so it is capped at the 127
        // characters the buffer can hold: a text of 200 is handed on as its first 127. A negative
        // length is a formatting error, and then no line goes out. Giving the string an explicit
        // length is what keeps characters that follow a zero byte.
        if (length >= 0)
            protocol::reportLine (std::string (line, std::min (static_cast<size_t> (length), sizeof (line) - 1)));
    }

    void reportFwInfo (const protocol::bootloader::FwInfo& info)
    {
        const auto& name = info.deviceName;
        const auto& boot = info.bootloaderVersion;
        const auto& bt = info.btVersion;
        const auto& fw = info.fwVersion;

        protocol::reportLine ("Got FW Info:");
        reportFormatted ("Device Name: %c%c%c%c", name[0], name[1], name[2], name[3]);
        reportFormatted ("Device Type Code: %d", static_cast<int> (info.deviceTypeCode));
        reportFormatted ("Bootloader Version: %d.%d.%d.%d", boot[0], boot[1], boot[2], boot[3]);
        // The Bluetooth version is stored as characters, unlike the two number versions around it:
        // the bytes '1', '.', '0', '6' print as 1.06, while firmware bytes 1, 0, 2, 3 print as
        // 1.0.2.3.
        reportFormatted ("BT Version: %c%c%c%c", bt[0], bt[1], bt[2], bt[3]);
        reportFormatted ("FW Version: %d.%d.%d.%d", fw[0], fw[1], fw[2], fw[3]);
        reportFormatted ("FW Length: %d", static_cast<int> (info.fwLength));
        reportFormatted ("Checksum: %d", static_cast<int> (info.checksum));

        // The amplifier's eighth sector pair is not shown.
        for (size_t i = 0; i < 7; ++i)
            reportFormatted ("Sector len: %d & checksum: %d",
                             static_cast<int> (info.sectors[i].length), static_cast<int> (info.sectors[i].checksum));
    }

    const char* const ambiguousBeforeStart =
        "More than one MIDI port carries the amplifier's port name: two amplifiers of one model cannot be told apart, "
        "so nothing was sent; disconnect the other amplifier and try again";
    const char* const ambiguousAfterSwitch =
        "After the switch to update mode more than one MIDI port carries the amplifier's port name: two amplifiers of one "
        "model cannot be told apart, so nothing was written; disconnect the other amplifier and run the update again";
    const char* const ambiguousAfterUpdate =
        "After the update more than one MIDI port carries the amplifier's port name: the amplifier that was written cannot "
        "be told apart from the other, so the new image could not be checked; disconnect the other amplifier and run the "
        "update again";

    /** Why an exchange whose request was sent (or not) found no usable reply. */
    std::string describeFailedExchange (const session::ReplyWaitOutcome& outcome)
    {
        // A limit of 0 without a reply marks a wait that never began because the send failed. The
        // test has to come first, or the text below would describe a missing reply to a request
        // that never left.
        if (outcome.limitMs == 0 && ! outcome.received())
            return "the request could not be sent";

        auto text = outcome.received() ? std::string ("the reply was incomplete") : outcome.describeMissingReply();
        return text + ", " + std::to_string (outcome.otherMessages) + " other messages skipped";
    }
} // namespace

// Keeps only the path. The file is opened in prepareImage, so a missing or unreadable file shows
// up as a failure of run, not here.
FirmwareUpdateSession::FirmwareUpdateSession (std::string path)
    : firmwarePath (std::move (path)), loadFromFile (true)
{
}

// Keeps the pointer without copying the bytes, so the caller's image must stay valid and unchanged
// until run has returned.
FirmwareUpdateSession::FirmwareUpdateSession (const uint8_t* data, int32_t size)
    : imageData (data), imageSize (size), loadFromFile (false)
{
}

// userData is passed back untouched with each report, so what it points to must outlive the run. A
// null callback turns the reports off.
void FirmwareUpdateSession::setProgressCallback (ProgressCallback callback, void* userData)
{
    progressCallback = callback;
    progressUserData = userData;
}

// With an empty callback the run goes on over the same connection after SetFwStatus 0, and the
// first request is asked in the default way.
void FirmwareUpdateSession::setModeSwitchedCallback (ReopenCallback callback)
{
    modeSwitchedCallback = std::move (callback);
}

// Called after SetFwStatus 1, before the new image is checked. With an empty callback the check
// goes over the connection as it stands.
void FirmwareUpdateSession::setDoneCallback (ReopenCallback callback)
{
    doneCallback = std::move (callback);
}

void FirmwareUpdateSession::setClock (Clock newClock)
{
    clock = std::move (newClock);
}

// The value has no fixed starting point, so only differences between two readings mean something.
// The steady clock keeps a change of the system time from stretching or cutting the re-open bound.
int64_t FirmwareUpdateSession::nowMs() const
{
    if (clock)
        return clock();

    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

void FirmwareUpdateSession::setStopCheck (std::function<bool()> check)
{
    stopCheck = std::move (check);
}

void FirmwareUpdateSession::setSleepFunction (SleepFunction function)
{
    sleepFunction = std::move (function);
}

// Delays of zero or less return at once, without reaching a function set through setSleepFunction.
void FirmwareUpdateSession::sleepFor (int32_t milliseconds) const
{
    if (milliseconds <= 0)
        return;

    if (sleepFunction)
        sleepFunction (milliseconds);
    else
        realSleep (milliseconds);
}

//==============================================================================
session::OperationResult FirmwareUpdateSession::run (device::AmplifierDevice* device)
{
    // Every bootloader reply arrives on the default slot, so no other slot is reserved.
    const auto slot = defaultSlotOf (device);

    // This has to come before the first use of *device below, which relies on the slot having been
    // found.
    if (! slot)
        return slot.result();

    protocol::reportLine ("Get FW SID: " + std::to_string (*slot));

    // A typing mistake must not leave the amplifier in its bootloader: the image is read and
    // checked before the first command that changes anything.
    if (auto prepared = prepareImage(); ! prepared.succeeded())
        return prepared;

    auto outcome = runWithImage (*device, *slot);
    // Called here, after runWithImage has returned, so that its many early returns all release the
    // file's image too.
    releaseLoadedImage();
    return outcome;
}

// Leaves imageData, imageSize and imageBlock ready for the later steps, whichever constructor was
// used. Both an image from a file and one from memory are refused here when empty or too large,
// before any command is sent.
session::OperationResult FirmwareUpdateSession::prepareImage()
{
    if (loadFromFile)
    {
        const auto result = loadedImage.load (firmwarePath);

        if (result != FirmwareImage::LoadResult::loaded)
            return failWithLine (session::ResultCode::imageUnusable, "Firmware image " + firmwarePath,
                                 "Firmware image " + firmwarePath + " " + FirmwareImage::describe (result));

        // These point into loadedImage's own buffer and hold only until it is cleared or loaded
        // again.
        imageData = loadedImage.data();
        imageSize = loadedImage.size();
    }
    else if (const auto problem = FirmwareImage::whyUnwritable (imageData, imageSize); ! problem.empty())
    {
        // Writing nothing and then starting the old flash contents is no update.
        return failWithLine (session::ResultCode::imageUnusable, "Firmware image", "Firmware image " + problem);
    }

    // Stays empty for an image without a sound block. Such an image is still written, but
    // checkHardware and confirmNewImageRuns then have no hardware or version of the image to
    // compare with.
    imageBlock = FirmwareImage::informationBlock (imageData, static_cast<size_t> (imageSize));
    return session::OperationResult::success();
}

session::OperationResult FirmwareUpdateSession::runWithImage (device::AmplifierDevice& device, int slot)
{
    // Nothing the bootloader says tells two amplifiers of one model apart, so the host must not
    // start what it could finish on the other one.
    if (device.listPorts().ambiguous())
        return failWithLine (session::ResultCode::wrongAmplifier, "MIDI ports before the update", ambiguousBeforeStart);

    uint8_t status = 0;
    session::ReplyWaitOutcome outcome;
    session::ReadAsking firstAsking;

    if (! session::getFwStatus (device, slot, sendBuffer, replyBuffer, status, &outcome))
        return failExchange (session::ResultCode::statusNotRead, "GetFwStatus", describeFailedExchange (outcome));

    reportFormatted ("Get FW Status: %d", status);

    // Filled only when this run does the switch itself. An amplifier already found in update mode
    // skips the whole branch, so there is no earlier record to compare with.
    std::optional<protocol::bootloader::FwInfo> beforeSwitch;

    if (status == protocol::byteOf (protocol::FwStatus::runFirmware))
    {
        // Who is about to be switched: the device that answers after the re-open must be the same.
        protocol::bootloader::FwInfo running;

        if (! session::getFwInfoQuietly (device, slot, sendBuffer, replyBuffer, running, &outcome))
            return failExchange (session::ResultCode::infoNotRead, "GetFwInfo before SetFwStatus 0", describeFailedExchange (outcome));

        if (auto checked = checkHardware (running, nullptr, "before the switch to update mode"); ! checked.succeeded())
            return checked;

        beforeSwitch = running;

        if (! session::setFwStatus (device, protocol::byteOf (protocol::FwStatus::updateMode), sendBuffer))
            return failExchange (session::ResultCode::statusNotWritten, "SetFwStatus 0", "the request could not be sent");

        protocol::reportLine ("Set FW Status as 0");

        const auto back = modeSwitchedCallback ? reopen (modeSwitchedCallback, device) : ReopenOutcome::reopened;

        // Asked before the re-open's outcome is looked at, so that a stop is reported as
        // stoppedOnRequest whatever the re-open returned. The amplifier is left in update mode,
        // with nothing written.
        if (stopRequested())
            return fail (session::ResultCode::stoppedOnRequest, "after SetFwStatus 0");

        if (back == ReopenOutcome::cannotTellApart)
            return failWithLine (session::ResultCode::wrongAmplifier, "SetFwStatus 0", ambiguousAfterSwitch);

        if (back == ReopenOutcome::notBack)
            return failExchange (session::ResultCode::deviceNotBack, "SetFwStatus 0", "the amplifier did not come back after the switch to update mode");

        // Only a re-open through the callback has set reopenStartedMs, which the repeated asking
        // measures from.
        if (modeSwitchedCallback)
            firstAsking = askingAfterReopen();
    }

    protocol::reportLine ("Will sleep for " + std::to_string (stepDelayMs) + " ms");
    sleepFor (stepDelayMs);

    protocol::bootloader::FwInfo info;

    if (! session::getFwInfo (device, slot, sendBuffer, replyBuffer, info, &outcome, firstAsking))
        return failExchange (session::ResultCode::infoNotRead, "GetFwInfo", describeFailedExchange (outcome));

    reportFwInfo (info);

    // Nothing is written into a device that is not the amplifier this run began with.
    if (auto checked = checkHardware (info, beforeSwitch ? &*beforeSwitch : nullptr, "in update mode"); ! checked.succeeded())
        return checked;

    sleepFor (stepDelayMs);

    // writeFlash has already named the chunk where it ended; a stop asked for meanwhile wins.
    if (auto written = writeFlash (&device, slot, imageData, imageSize); ! written.succeeded())
    {
        // Only the code is replaced; the context naming the chunk stays. Returning here also skips
        // SetFwStatus 1, so an amplifier with a partly written flash is not told to run it.
        written.code = stopRequested() ? session::ResultCode::stoppedOnRequest : session::ResultCode::flashWriteFailed;
        return written;
    }

    if (! session::setFwStatus (device, protocol::byteOf (protocol::FwStatus::runFirmware), sendBuffer))
        return failExchange (session::ResultCode::statusNotWritten, "SetFwStatus 1", "the request could not be sent");

    sleepFor (stepDelayMs);
    return confirmNewImageRuns (device, slot, info);
}

// Compares the reported hardware with the image's block, if it has one, and then with the record
// taken before the switch, if given. Both calls come before writeFlash, which is what makes
// "nothing was written" true; a call placed after it would need other wording.
session::OperationResult FirmwareUpdateSession::checkHardware (const protocol::bootloader::FwInfo& reported, const protocol::bootloader::FwInfo* beforeSwitch,
                                           const char* when)
{
    const auto where = std::string ("GetFwInfo ") + when;

    if (imageBlock && ! reported.isSameHardwareAs (*imageBlock))
        return failWithLine (session::ResultCode::wrongAmplifier, where,
                             "the device " + std::string (when) + " reports " + reported.hardwareText()
                                 + ", the image is for " + imageBlock->hardwareText() + ": nothing was written");

    if (beforeSwitch != nullptr && ! reported.isSameHardwareAs (*beforeSwitch))
        return failWithLine (session::ResultCode::wrongAmplifier, where,
                             "the device " + std::string (when) + " reports " + reported.hardwareText()
                                 + ", the amplifier switched to update mode reported " + beforeSwitch->hardwareText()
                                 + ": nothing was written");

    return session::OperationResult::success();
}

ReopenOutcome FirmwareUpdateSession::reopen (const ReopenCallback& callback, device::AmplifierDevice& device)
{
    // Taken before the callback runs, so the time spent re-opening counts towards the same bound
    // as the asking that follows.
    reopenStartedMs = nowMs();
    return callback (device, *this);
}

// Lets the first request after a re-open be repeated until the bound has passed or a stop is asked
// for. With a bound of 10000 ms, for example, a re-open that took 4000 ms leaves about 6000 ms for
// asking again. Call it only after reopen, which sets the starting time.
session::ReadAsking FirmwareUpdateSession::askingAfterReopen()
{
    session::ReadAsking asking;
    asking.limits = firstReplyAfterReopenLimits;
    asking.askAgain = [this] { return ! stopRequested() && nowMs() - reopenStartedMs < reopenTiming.boundMs; };
    return asking;
}

// Turns "everything was sent" into "the new image runs". The amplifier must come back, report the
// run status, be the same hardware as the one written (updated) and, where the image has a block,
// report that block's version. Each failed check has its own text, so the user learns how far the
// update got.
session::OperationResult FirmwareUpdateSession::confirmNewImageRuns (device::AmplifierDevice& device, int slot, const protocol::bootloader::FwInfo& updated)
{
    session::ReadAsking firstAsking;

    if (doneCallback)
    {
        const auto back = reopen (doneCallback, device);

        if (back == ReopenOutcome::cannotTellApart)
            return failWithLine (session::ResultCode::wrongAmplifier, "after SetFwStatus 1", ambiguousAfterUpdate);

        if (back == ReopenOutcome::notBack)
            return failWithLine (session::ResultCode::amplifierNotBack, "after SetFwStatus 1",
                                 "the amplifier did not come back after the update, so the new image could not be checked");

        firstAsking = askingAfterReopen();
    }

    // Only the amplifier itself can say whether it took the image: ask it.
    uint8_t status = 0;
    session::ReplyWaitOutcome outcome;

    if (! session::getFwStatus (device, slot, sendBuffer, replyBuffer, status, &outcome, firstAsking))
        return failExchange (session::ResultCode::amplifierNotBack, "GetFwStatus after the update", describeFailedExchange (outcome));

    if (status != protocol::byteOf (protocol::FwStatus::runFirmware))
        return failWithLine (session::ResultCode::imageNotStarted, "GetFwStatus after the update",
                             status == protocol::byteOf (protocol::FwStatus::updateMode)
                                 ? std::string ("the amplifier did not start the new image: it is still in update mode")
                                 : "the amplifier did not start the new image: its firmware status is " + std::to_string (status));

    protocol::bootloader::FwInfo running;

    if (! session::getFwInfoQuietly (device, slot, sendBuffer, replyBuffer, running, &outcome))
        return failExchange (session::ResultCode::amplifierNotBack, "GetFwInfo after the update", describeFailedExchange (outcome));

    if (! running.isSameHardwareAs (updated))
        return failWithLine (session::ResultCode::wrongAmplifier, "GetFwInfo after the update",
                             "the device that answered after the update reports " + running.hardwareText()
                                 + ", the amplifier that was written reported " + updated.hardwareText());

    // The whole version must match, not merely be newer: an amplifier still reporting its old
    // version did not take the image, even though it runs.
    if (imageBlock && running.fwVersion != imageBlock->fwVersion)
        return failWithLine (session::ResultCode::versionNotInstalled, "GetFwInfo after the update",
                             "the amplifier reports " + running.mcuVersionText() + " after the update, the image is "
                                 + imageBlock->mcuVersionText());

    return session::OperationResult::success();
}

// An image given by pointer belongs to the caller and is kept, so the session could run again with
// it. For a file, the pointer must be reset together with the clearing, since it pointed into the
// freed bytes; a further run loads the file anew.
void FirmwareUpdateSession::releaseLoadedImage()
{
    if (! loadFromFile)
        return;

    loadedImage.clear();
    imageData = nullptr;
    imageSize = 0;
}

//==============================================================================
std::optional<int> FirmwareUpdateSession::sendChunkAndWait (device::AmplifierDevice& device, int slot, int frameLength)
{
    sleepFor (chunkDelayMs);

    if (! device.send (sendBuffer.data(), frameLength))
    {
        chunkReport.missingReply = "the frame could not be sent";
        return std::nullopt;
    }

    // replyBuffer is not cleared first: the status is read only from an acknowledgement that
    // matched, and that was copied into it whole, status byte included.

    // Only the acknowledgement that echoes this chunk's offset answers it.
    const auto waited = session::waitForReply (device, slot, replyBuffer, protocol::names::retWriteFlash,
        [this] (const uint8_t* reply, int length) { return protocol::bootloader::acknowledgesChunk (reply, length, sendBuffer); },
        ackWaitLimits);

    // Added up, not assigned, because a resend belongs to the same chunk: 1 stale acknowledgement
    // on the first attempt and 2 on the resend are reported as 3.
    chunkReport.staleAcks += waited.staleReplies;

    if (! waited.received())
    {
        chunkReport.missingReply = waited.describeMissingReply();
        return std::nullopt;
    }

    chunkReport.lastStatus = replyBuffer[protocol::bootloader::writeflash::statusPosition];
    return waited.length;
}

// The full line goes to the failure report, while the result is built from the code and the short
// place name.
session::OperationResult FirmwareUpdateSession::failWithLine (session::ResultCode code, std::string where, const std::string& line)
{
    protocol::reportFailureLine (line);
    return fail (code, std::move (where));
}

session::OperationResult FirmwareUpdateSession::failExchange (session::ResultCode code, const char* command, const std::string& why)
{
    return failWithLine (code, command, std::string (command) + " failed: " + why);
}

// Names a chunk by its byte offset in eight hex digits: offset 4096 gives "WriteFlash chunk
// @0x00001000". That is 28 characters and the closing zero, which fits the 32 bytes.
std::string FirmwareUpdateSession::chunkContext (int32_t offset)
{
    char text[32];
    std::snprintf (text, sizeof (text), "WriteFlash chunk @0x%08x", static_cast<unsigned> (offset));
    return text;
}

session::OperationResult FirmwareUpdateSession::reportChunkFailure (int32_t offset, const char* why)
{
    char line[160];
    // An empty missingReply means the acknowledgement did arrive but refused the chunk, so its
    // status byte is the reason to show.
    const auto reason = chunkReport.missingReply.empty()
                            ? "last status " + std::to_string (chunkReport.lastStatus)
                            : chunkReport.missingReply;

    std::snprintf (line, sizeof (line), "Failed to write chunk @0x%08x %s: %s, %d stale acknowledgements skipped",
                   static_cast<unsigned> (offset), why, reason.c_str(), chunkReport.staleAcks);
    protocol::reportFailureLine (line);
    return fail (session::ResultCode::flashWriteFailed, chunkContext (offset));
}

// Sends the image in order, one chunk at a time, and moves on only after the amplifier has
// accepted the current one. A lost acknowledgement ends the write at once; only an explicit
// refusal leads to a resend.
session::OperationResult FirmwareUpdateSession::writeFlash (device::AmplifierDevice* device, int slot, const uint8_t* image, int32_t size)
{
    using namespace protocol::bootloader::writeflash;

    if (size <= 0)
        return session::OperationResult::success();

    // The offset field cannot address more; wrapped offsets would overwrite the start.
    if (device == nullptr || image == nullptr || size >= maxImageSize)
        return fail (session::ResultCode::flashWriteFailed, "WriteFlash of " + std::to_string (size) + " bytes: no device, no image or too large");

    const auto accepted = [this] (int replyLength)
    {
        // The length is tested first: replyBuffer is not cleared, so a position beyond a short
        // reply could still hold a byte of an earlier one.
        return replyLength > statusPosition && replyBuffer[statusPosition] == protocol::byteOf (protocol::ChunkStatus::accepted);
    };

    int32_t offset = 0;

    while (offset < size)
    {
        // The one safe point inside the write: no chunk is in flight.
        if (stopRequested())
            return fail (session::ResultCode::stoppedOnRequest, "before " + chunkContext (offset));

        // Every byte of the 310 that are sent is written anew, so the buffer is not cleared first.
        const auto carried = protocol::bootloader::buildWriteFlashFrame (image, size, offset, sendBuffer);

        // Without this exit, a frame carrying nothing would leave offset where it is and the loop
        // would never end.
        if (carried <= 0)
            return fail (session::ResultCode::flashWriteFailed, chunkContext (offset));

        // Reset once per chunk and not per attempt, so a failure on the resend still counts what
        // the first attempt skipped.
        chunkReport = {};
        auto replyLength = sendChunkAndWait (*device, slot, frameSize);

        if (! replyLength)
            return reportChunkFailure (offset, "on the first attempt");

        // A refused chunk gets exactly one more chance.
        if (! accepted (*replyLength))
        {
            // The frame is still in sendBuffer, so the resend carries the same offset and bytes,
            // and its acknowledgement is matched against the same frame.
            replyLength = sendChunkAndWait (*device, slot, frameSize);

            if (! replyLength || ! accepted (*replyLength))
                return reportChunkFailure (offset, "on the resend after a refusal");
        }

        offset += carried;

        // 64-bit product: the image may be larger than 32-bit arithmetic allows here.
        const auto percent = std::min<int64_t> (100, static_cast<int64_t> (offset) * 100 / size);

        // Runs on the thread that writes, between two chunks, so a slow callback delays the next
        // chunk.
        if (progressCallback != nullptr)
            progressCallback (device, this, static_cast<int32_t> (percent), progressUserData);
    }

    return session::OperationResult::success();
}

//==============================================================================
ReopenOutcome reopenDevice (device::AmplifierDevice& device, FirmwareUpdateSession& session)
{
    ReopenWaiting waiting;
    waiting.sleep = [&session] (int milliseconds) { session.sleepFor (milliseconds); };
    waiting.nowMs = [&session] { return session.nowMs(); };
    waiting.stopRequested = [&session] { return session.stopRequested(); };
    return reopenAfterModeSwitch (device, waiting, session.reopenTiming);
}
} // namespace update
