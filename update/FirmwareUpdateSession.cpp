#include "update/FirmwareUpdateSession.h"

#include "device/QmDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace qm
{
namespace
{
    void realSleep (int32_t milliseconds)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    }

    void printFwInfo (const bootloader::FwInfo& info)
    {
        const auto& name = info.deviceName;
        const auto& boot = info.bootloaderVersion;
        const auto& bt = info.btVersion;
        const auto& fw = info.fwVersion;

        std::printf ("Got FW Info:\n");
        std::printf ("Device Name: %c%c%c%c\n", name[0], name[1], name[2], name[3]);
        std::printf ("Device Type Code: %d\n", static_cast<int> (info.deviceTypeCode));
        std::printf ("Bootloader Version: %d.%d.%d.%d\n", boot[0], boot[1], boot[2], boot[3]);
        std::printf ("BT Version: %c%c%c%c\n", bt[0], bt[1], bt[2], bt[3]);
        std::printf ("FW Version: %d.%d.%d.%d\n", fw[0], fw[1], fw[2], fw[3]);
        std::printf ("FW Length: %d\n", static_cast<int> (info.fwLength));
        std::printf ("Checksum: %d\n", static_cast<int> (info.checksum));

        // The amplifier's eighth sector pair is not shown.
        for (size_t i = 0; i < 7; ++i)
            std::printf ("Sector len: %d & checksum: %d\n",
                         static_cast<int> (info.sectors[i].length), static_cast<int> (info.sectors[i].checksum));

        std::fflush (stdout);
    }

    /** Why an exchange whose request was sent (or not) found no usable reply. */
    std::string describeFailedExchange (const bootloader::ReplyWaitOutcome& outcome)
    {
        if (outcome.limitMs == 0 && ! outcome.received())
            return "the request could not be sent";

        auto text = outcome.received() ? std::string ("the reply was incomplete") : outcome.describeMissingReply();
        return text + ", " + std::to_string (outcome.otherMessages) + " other messages skipped";
    }

    void reportFailure (const std::string& line)
    {
        std::cerr << line << std::endl;
    }
} // namespace

FirmwareUpdateSession::FirmwareUpdateSession (std::string path)
    : firmwarePath (std::move (path)), loadFromFile (true)
{
}

FirmwareUpdateSession::FirmwareUpdateSession (const uint8_t* data, int32_t size)
    : imageData (data), imageSize (size), loadFromFile (false)
{
}

void FirmwareUpdateSession::setProgressCallback (ProgressCallback callback, void* userData)
{
    progressCallback = callback;
    progressUserData = userData;
}

void FirmwareUpdateSession::setModeSwitchedCallback (StepCallback callback)
{
    modeSwitchedCallback = callback;
    modeSwitchedUserData = nullptr;
}

void FirmwareUpdateSession::setDoneCallback (StepCallback callback)
{
    doneCallback = callback;
    doneUserData = nullptr;
}

void FirmwareUpdateSession::setStopCheck (std::function<bool()> check)
{
    stopCheck = std::move (check);
}

void FirmwareUpdateSession::setSleepFunction (SleepFunction function)
{
    sleepFunction = std::move (function);
}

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
bool FirmwareUpdateSession::run (qmhw::QmDevice* device)
{
    // Every bootloader reply arrives on the default slot, so no other slot is reserved.
    const auto slot = defaultSlotOf (device);

    if (slot == -1)
        return false;

    std::cout << "Get FW SID: " << slot << std::endl;

    uint8_t status = 0;
    bootloader::ReplyWaitOutcome outcome;

    if (! bootloader::getFwStatus (*device, slot, sendBuffer, replyBuffer, status, &outcome))
    {
        reportFailure ("GetFwStatus failed: " + describeFailedExchange (outcome));
        errorCode = statusNotRead;
        return false;
    }

    std::printf ("Get FW Status: %d\n", status);
    std::fflush (stdout);

    if (status == 1)
    {
        if (! bootloader::setFwStatus (*device, 0, sendBuffer))
        {
            reportFailure ("SetFwStatus 0 failed: the request could not be sent");
            errorCode = statusNotWritten;
            return false;
        }

        std::cout << "Set FW Status as 0" << std::endl;

        if (modeSwitchedCallback != nullptr && ! modeSwitchedCallback (device, this, modeSwitchedUserData) && ! stopRequested())
        {
            reportFailure ("SetFwStatus 0 failed: the amplifier did not come back after the switch to update mode");
            errorCode = deviceNotBack;
            return false;
        }

        if (stopRequested())
        {
            errorCode = stoppedOnRequest;
            return false;
        }
    }

    std::cout << "Will sleep for " << stepDelayMs << " ms" << std::endl;
    sleepFor (stepDelayMs);

    bootloader::FwInfo info;

    if (! bootloader::getFwInfo (*device, slot, sendBuffer, replyBuffer, info, &outcome))
    {
        reportFailure ("GetFwInfo failed: " + describeFailedExchange (outcome));
        errorCode = infoNotRead;
        return false;
    }

    printFwInfo (info);

    if (loadFromFile)
    {
        const auto result = loadedImage.load (firmwarePath);

        if (result != FirmwareImage::LoadResult::loaded)
        {
            std::cerr << "Firmware image " << firmwarePath << " " << FirmwareImage::describe (result) << std::endl;
            errorCode = imageUnusable;
            return false;
        }

        imageData = loadedImage.data();
        imageSize = loadedImage.size();
    }
    else if (imageData == nullptr || imageSize <= 0)
    {
        // Writing nothing and then starting the old flash contents is no update.
        std::cerr << "Firmware image is empty" << std::endl;
        errorCode = imageUnusable;
        return false;
    }

    const auto succeeded = runWithImage (*device, slot);
    releaseLoadedImage();

    if (! succeeded)
        return false;

    if (doneCallback != nullptr)
        doneCallback (device, this, doneUserData);

    return true;
}

bool FirmwareUpdateSession::runWithImage (qmhw::QmDevice& device, int slot)
{
    sleepFor (stepDelayMs);

    if (! writeFlash (&device, slot, imageData, imageSize))
    {
        errorCode = stopRequested() ? stoppedOnRequest : flashWriteFailed;
        return false;
    }

    if (! bootloader::setFwStatus (device, 1, sendBuffer))
    {
        reportFailure ("SetFwStatus 1 failed: the request could not be sent");
        errorCode = statusNotWritten;
        return false;
    }

    sleepFor (stepDelayMs);
    return true;
}

void FirmwareUpdateSession::releaseLoadedImage()
{
    if (! loadFromFile)
        return;

    loadedImage.clear();
    imageData = nullptr;
    imageSize = 0;
}

//==============================================================================
int FirmwareUpdateSession::sendChunkAndWait (qmhw::QmDevice& device, int slot, int frameLength)
{
    sleepFor (chunkDelayMs);

    if (device.send (sendBuffer.data(), frameLength) == -1)
    {
        chunkReport.missingReply = "the frame could not be sent";
        return -1;
    }

    replyBuffer.fill (0);

    // Only the acknowledgement that echoes this chunk's offset answers it.
    const auto waited = bootloader::waitForReply (device, slot, replyBuffer, "RetWriteFlash",
        [this] (const uint8_t* reply, int length) { return bootloader::acknowledgesChunk (reply, length, sendBuffer); },
        ackWaitLimits);

    chunkReport.staleAcks += waited.staleReplies;

    if (! waited.received())
    {
        chunkReport.missingReply = waited.describeMissingReply();
        return -1;
    }

    chunkReport.lastStatus = replyBuffer[bootloader::writeflash::statusPosition];
    return waited.length;
}

void FirmwareUpdateSession::reportChunkFailure (int32_t offset, const char* why) const
{
    char line[160];
    const auto reason = chunkReport.missingReply.empty()
                            ? "last status " + std::to_string (chunkReport.lastStatus)
                            : chunkReport.missingReply;

    std::snprintf (line, sizeof (line), "Failed to write chunk @0x%08x %s: %s, %d stale acknowledgements skipped",
                   static_cast<unsigned> (offset), why, reason.c_str(), chunkReport.staleAcks);
    reportFailure (line);
}

bool FirmwareUpdateSession::writeFlash (qmhw::QmDevice* device, int slot, const uint8_t* image, int32_t size)
{
    using namespace bootloader::writeflash;

    if (size <= 0)
        return true;

    // The offset field cannot address more; wrapped offsets would overwrite the start.
    if (device == nullptr || image == nullptr || size >= maxImageSize)
        return false;

    const auto accepted = [this] (int replyLength)
    {
        return replyLength > statusPosition && replyBuffer[statusPosition] == 1;
    };

    int32_t offset = 0;

    while (offset < size)
    {
        // The one safe point inside the write: no chunk is in flight.
        if (stopRequested())
            return false;

        sendBuffer.fill (0);
        const auto carried = bootloader::buildWriteFlashFrame (image, size, offset, sendBuffer);

        if (carried <= 0)
            return false;

        chunkReport = {};
        auto replyLength = sendChunkAndWait (*device, slot, frameSize);

        if (replyLength <= 0)
        {
            reportChunkFailure (offset, "on the first attempt");
            return false;
        }

        // A refused chunk gets exactly one more chance.
        if (! accepted (replyLength))
        {
            replyLength = sendChunkAndWait (*device, slot, frameSize);

            if (replyLength <= 0 || ! accepted (replyLength))
            {
                reportChunkFailure (offset, "on the resend after a refusal");
                return false;
            }
        }

        offset += carried;

        // 64-bit product: the image may be larger than 32-bit arithmetic allows here.
        const auto percent = std::min<int64_t> (100, static_cast<int64_t> (offset) * 100 / size);

        if (progressCallback != nullptr)
            progressCallback (device, this, static_cast<int32_t> (percent), progressUserData);
    }

    return true;
}

//==============================================================================
bool reopenDevice (qmhw::QmDevice* device, FirmwareUpdateSession* session, void*)
{
    if (device == nullptr)
        return false;

    device->close();

    // The amplifier needs time to come back on the bus after changing mode.
    if (session != nullptr)
        session->sleepFor (5000);
    else
        realSleep (5000);

    return device->open();
}
} // namespace qm
