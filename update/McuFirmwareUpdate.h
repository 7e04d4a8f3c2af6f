#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/Bootloader.h"
#include "session/OperationResult.h"
#include "session/Pacing.h"
#include "session/ReplyWait.h"
#include "update/AmplifierReopen.h"
#include "update/ImageToWrite.h"
#include "update/McuUpdateListener.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace device
{
class AmplifierDevice;
}

namespace update
{
/** The pace and the bounds of an MCU update run (McuFirmwareUpdate). */
struct McuUpdateOptions
{
    int32_t stepDelayMs = 0;    ///< before the information request, before writing, after the last status write
    int32_t chunkDelayMs = 0;   ///< before every WriteFlash send
    session::ReplyWaitLimits ackWaitLimits;               ///< each wait for an acknowledgement
    session::ReplyWaitLimits firstReplyAfterReopenLimits; ///< each wait for the first answer after a re-open
    ReopenTiming reopenTiming;                            ///< the pace and bounds of reopenDevice
    int32_t serialNumberWaitMs = 500;   ///< how long a serial-number request may wait: a bootloader that never answers it costs little
};

/** Rewrites the amplifier's MCU firmware with bootloader commands on the default slot, and
    reports success only when the amplifier runs the new image.

    The run reads (a file) and checks the image first: nothing is sent to the amplifier for an
    image that cannot be written. It refuses to start while more than one MIDI port carries the
    amplifier's port names: two amplifiers of one model cannot be told apart. Then:

    1. read the firmware status;
    2. at status 1, read which hardware is running (device name and type code of "RetFwInfo"),
       check it against the image's information block, switch to update mode and re-open
       (the mode-switched callback, normally reopenDevice);
    3. read the firmware information and hand it to the listener, and check that the device in update mode is
       the amplifier that was switched and the hardware the image's block is made for; after a
       switch, also that it is in update mode and, where it answers its serial number, that the
       number is the one the amplifier gave before the switch;
    4. write the image in 256-byte WriteFlash chunks (session::ChunkWriter);
    5. write status 1, re-open (the done callback) and read the status and information back:
       the update succeeded only when the amplifier runs (status 1) on the same hardware (and,
       where it answers it, with the same serial number) and, for an image with an information
       block, reports the image's version.

    The first request after a re-open is sent again while no reply comes, until the re-open's
    bound since the close.

    Result codes: 8 no device, 11 status not read, 12 status not written, 13 the amplifier did
    not come back after the switch (or came back not in update mode), 14 information not read, 15 image file unusable or empty
    (before anything is sent), 16 writing the flash failed, 17 stopped on request, 18 the device
    is not the amplifier being updated or not the image's hardware (before any chunk, or after
    the write), 19 the amplifier did not come back or answer after the write, 20 it did not
    start the new image, 21 it reports another version than the image's. A re-open that finds
    more than one port carrying the amplifier's names ends with 18 too. Each failure's context
    says where it happened ("GetFwStatus", "SetFwStatus 0", "GetFwInfo in update mode",
    "WriteFlash chunk @0x00000300", "GetFwStatus after the update", the image), and its reason
    is the one line saying where and why, for the caller to show. A failure's amplifierChanged
    says whether "SetFwStatus" 0 had been sent (or the amplifier was found in update mode), and
    an 18 carries its cause: another amplifier (two ports of the model, another serial number or
    hardware than the amplifier that was switched) or an image that does not fit the hardware. The steps go to the listener
    (McuUpdateListener), if any; the checks the run makes of its own accord are not told.

    Stopping: when the pacing's stop check answers true, the run ends at its next safe point
    with code 17: after the switch to update mode, before the first chunk or between two chunks
    (a chunk already sent is waited for). A stopped write never writes status 1, so an amplifier
    with a partly written image stays in update mode, where the next run can finish the job.
*/
class McuFirmwareUpdate
{
public:
    /** Re-opens the connection after a mode switch; reopenDevice is the real one. */
    using ReopenCallback = std::function<ReopenOutcome (device::AmplifierDevice& device, McuFirmwareUpdate& update)>;

    /** The pace and the bounds of a run. */
    using Options = McuUpdateOptions;

    /** Writes the image file at path, read during the run. */
    explicit McuFirmwareUpdate (std::string path, Options options = {});

    /** Writes size bytes at data, which the caller keeps alive during the run. */
    McuFirmwareUpdate (const uint8_t* data, int32_t size, Options options = {});

    /** Runs the whole update on device (see the class description). */
    session::OperationResult run (device::AmplifierDevice* device);

    void setOptions (Options newOptions) { settings = newOptions; }
    const Options& options() const noexcept { return settings; }

    /** The image the run writes; a file's bytes are freed again when the run ends. */
    const ImageToWrite& image() const noexcept { return imageToWrite; }

    /** Hears the run (null: nobody); it must outlive the run. */
    void setListener (McuUpdateListener* runListener) noexcept { listener = runListener; }

    void setModeSwitchedCallback (ReopenCallback callback);
    void setDoneCallback (ReopenCallback callback);

    /** How the run sleeps (the delays and reopenDevice; a sleep that ends early when the run is
        to stop), tells the time that bounds its waits for the amplifier, and is asked between
        its steps and chunks whether to stop there (on the run's thread only). Empty members:
        the real sleep and clock, never stop. */
    session::Pacing& pacing() noexcept { return runPacing; }
    const session::Pacing& pacing() const noexcept { return runPacing; }

private:
    using FwInfo = protocol::bootloader::FwInfo;

    /** Everything from the port check on, with the image prepared. */
    session::OperationResult update (device::AmplifierDevice& device);

    /** At status 1: reads and checks the running hardware, writes status 0 and re-opens.
        The hardware that was running, or the failure. */
    session::Result<FwInfo> switchToUpdateMode (device::AmplifierDevice& device);

    /** Reads and reports the information in update mode and checks it is the amplifier that
        was switched (beforeSwitch, when there was a switch) and the image's hardware. */
    session::Result<FwInfo> readInUpdateMode (device::AmplifierDevice& device, const std::optional<FwInfo>& beforeSwitch,
                                              const session::ReadAsking& asking);

    /** Writes the image with a ChunkWriter paced, bounded and stopped as this run is. */
    session::OperationResult writeImage (device::AmplifierDevice& device);

    /** After the write: status 1, the done callback, then the read-back that decides success.
        updated is what the amplifier reported in update mode, before the write. */
    session::OperationResult startAndVerify (device::AmplifierDevice& device, const FwInfo& updated);

    /** Code 18 unless reported (what the device said "when") is the image block's hardware and,
        when given, the hardware that was running before the switch. */
    session::OperationResult checkHardware (const FwInfo& reported, const FwInfo* beforeSwitch, const char* when);

    /** After the switch, before anything is written: code 13 unless the device is in update
        mode, 18 when it answers another serial number than the amplifier that was switched. */
    session::OperationResult checkInUpdateMode (device::AmplifierDevice& device);

    /** Its serial number where it answers within serialNumberWaitMs; none otherwise. */
    std::optional<std::string> askSerialNumber (device::AmplifierDevice& device) const;

    /** Code 18 when the device answers another serial number than the amplifier that was
        switched; no answer, or no number from before the switch, leaves it to the port checks.
        when and consequence complete the failure line. */
    session::OperationResult checkSerialNumber (device::AmplifierDevice& device, const std::string& when, const std::string& consequence);

    /** Notes when the re-open begins (the bound of asking again counts from it) and calls callback. */
    ReopenOutcome reopen (const ReopenCallback& callback, device::AmplifierDevice& device);

    /** How the first request after the last re-open is asked: again while the re-open's bound
        has time left. */
    session::ReadAsking askingAfterReopen();

    ImageToWrite imageToWrite;
    Options settings;
    McuUpdateListener* listener = nullptr;
    ReopenCallback modeSwitchedCallback;
    ReopenCallback doneCallback;
    session::Pacing runPacing;
    int64_t reopenStartedMs = 0;   ///< when the last re-open closed the connection
    std::optional<std::string> serialBeforeSwitch; ///< what the amplifier answered before the switch, if it did
    bool changedAmplifier = false; ///< "SetFwStatus" 0 was sent, or the amplifier was found in update mode
};

/** The re-open callback: follows the amplifier through its re-enumeration with
    reopenAfterModeSwitch, paced by the update's pacing() and options().reopenTiming. */
ReopenOutcome reopenDevice (device::AmplifierDevice& device, McuFirmwareUpdate& update);
} // namespace update
