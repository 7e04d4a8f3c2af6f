#include "update/McuFirmwareUpdate.h"

#include "device/AmplifierDevice.h"
#include "protocol/Definitions.h"
#include "session/ChunkWriter.h"
#include "session/GenericDeviceSession.h"

#include <optional>
#include <utility>

namespace update
{
namespace
{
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

    /** A failed bootloader exchange: context command, reason "<command> failed: <why>". */
    session::OperationResult failExchange (session::ResultCode code, const char* command, const std::string& why)
    {
        return session::OperationResult::failure (code, command, std::string (command) + " failed: " + why);
    }
} // namespace

McuFirmwareUpdate::McuFirmwareUpdate (std::string path, Options options)
    : imageToWrite (std::move (path)), settings (options)
{
}

McuFirmwareUpdate::McuFirmwareUpdate (const uint8_t* data, int32_t size, Options options)
    : imageToWrite (data, size), settings (options)
{
}

void McuFirmwareUpdate::setModeSwitchedCallback (ReopenCallback callback)
{
    modeSwitchedCallback = std::move (callback);
}

void McuFirmwareUpdate::setDoneCallback (ReopenCallback callback)
{
    doneCallback = std::move (callback);
}

//==============================================================================
session::OperationResult McuFirmwareUpdate::run (device::AmplifierDevice* device)
{
    if (device == nullptr)
        return session::OperationResult::failure (session::ResultCode::noDevice);

    // Every bootloader reply arrives on the default slot, so no other slot is reserved.
    if (listener != nullptr)
        listener->slotChosen (device->defaultSlot());

    // A typing mistake must not leave the amplifier in its bootloader: the image is read and
    // checked before the first command that changes anything.
    if (auto prepared = imageToWrite.prepare(); ! prepared.succeeded())
        return prepared;

    auto outcome = update (*device);
    imageToWrite.release();

    if (! outcome.succeeded())
        outcome.amplifierChanged = changedAmplifier;

    return outcome;
}

session::OperationResult McuFirmwareUpdate::update (device::AmplifierDevice& device)
{
    serialBeforeSwitch.reset();
    changedAmplifier = false;

    // Nothing the bootloader says tells two amplifiers of one model apart, so the host must not
    // start what it could finish on the other one.
    if (device.listPorts().ambiguous())
        return session::OperationResult::failure (session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier,
                                                  "MIDI ports before the update", ambiguousBeforeStart);

    const auto status = session::Bootloader (&device).readStatus();

    if (! status)
        return failExchange (session::ResultCode::statusNotRead, "GetFwStatus", status.result().context);

    if (listener != nullptr)
        listener->statusRead (*status);

    // Found anywhere but running its firmware, it is in the state an earlier update left it in.
    changedAmplifier = *status != protocol::byteOf (protocol::FwStatus::runFirmware);

    // An amplifier found in update mode (an earlier update broken off) is not switched again.
    std::optional<FwInfo> beforeSwitch;
    session::ReadAsking firstAsking;

    if (*status == protocol::byteOf (protocol::FwStatus::runFirmware))
    {
        auto switched = switchToUpdateMode (device);

        if (! switched)
            return switched.result();

        beforeSwitch = *switched;

        if (modeSwitchedCallback)
            firstAsking = askingAfterReopen();
    }

    if (listener != nullptr)
        listener->stepDelay (settings.stepDelayMs);

    runPacing.sleepFor (settings.stepDelayMs);

    const auto info = readInUpdateMode (device, beforeSwitch, firstAsking);

    if (! info)
        return info.result();

    runPacing.sleepFor (settings.stepDelayMs);

    if (auto written = writeImage (device); ! written.succeeded())
        return written;

    auto verified = startAndVerify (device, *info);

    if (verified.succeeded() && listener != nullptr)
        listener->newImageConfirmed();

    return verified;
}

session::Result<McuFirmwareUpdate::FwInfo> McuFirmwareUpdate::switchToUpdateMode (device::AmplifierDevice& device)
{
    // Who is about to be switched: the device that answers after the re-open must be the same.
    session::Bootloader bootloader (&device);
    const auto running = bootloader.readInformation();

    if (! running)
        return failExchange (session::ResultCode::infoNotRead, "GetFwInfo before SetFwStatus 0", running.result().context);

    if (auto checked = checkHardware (*running, nullptr, "before the switch to update mode"); ! checked.succeeded())
        return checked;

    // Where it answers one, its serial number tells it from another amplifier of its model later.
    serialBeforeSwitch = askSerialNumber (device);

    if (const auto switched = bootloader.writeStatus (protocol::byteOf (protocol::FwStatus::updateMode)); ! switched.succeeded())
        return failExchange (session::ResultCode::statusNotWritten, "SetFwStatus 0", switched.context);

    changedAmplifier = true;

    if (listener != nullptr)
        listener->switchedToUpdateMode();

    const auto back = modeSwitchedCallback ? reopen (modeSwitchedCallback, device) : ReopenOutcome::reopened;

    if (runPacing.stopRequested())
        return session::OperationResult::failure (session::ResultCode::stoppedOnRequest, "after SetFwStatus 0");

    if (back == ReopenOutcome::cannotTellApart)
        return session::OperationResult::failure (session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier, "SetFwStatus 0", ambiguousAfterSwitch);

    if (back == ReopenOutcome::notBack)
        return failExchange (session::ResultCode::deviceNotBack, "SetFwStatus 0", "the amplifier did not come back after the switch to update mode");

    return running;
}

session::Result<McuFirmwareUpdate::FwInfo> McuFirmwareUpdate::readInUpdateMode (device::AmplifierDevice& device,
                                                                                const std::optional<FwInfo>& beforeSwitch,
                                                                                const session::ReadAsking& asking)
{
    const auto info = session::Bootloader (&device, listener).readInformation (asking);

    if (! info)
        return failExchange (session::ResultCode::infoNotRead, "GetFwInfo", info.result().context);

    if (listener != nullptr)
        listener->informationRead (*info);

    // Nothing is written into a device that is not the amplifier this run began with.
    if (auto checked = checkHardware (*info, beforeSwitch ? &*beforeSwitch : nullptr, "in update mode"); ! checked.succeeded())
        return checked;

    if (beforeSwitch)
        if (auto checked = checkInUpdateMode (device); ! checked.succeeded())
            return checked;

    return info;
}

session::OperationResult McuFirmwareUpdate::checkInUpdateMode (device::AmplifierDevice& device)
{
    const auto status = session::Bootloader (&device).readStatus();

    if (! status)
        return failExchange (session::ResultCode::statusNotRead, "GetFwStatus in update mode", status.result().context);

    if (*status != protocol::byteOf (protocol::FwStatus::updateMode))
        return session::OperationResult::failure (session::ResultCode::deviceNotBack, "GetFwStatus in update mode",
                                                  "the amplifier is not in update mode after the switch (its firmware status is " + std::to_string (*status)
                                                      + "): nothing was written");

    return checkSerialNumber (device, "after the switch to update mode", "nothing was written");
}

std::optional<std::string> McuFirmwareUpdate::askSerialNumber (device::AmplifierDevice& device) const
{
    const auto serial = session::readText<session::SerialNumberSession> (&device, settings.serialNumberWaitMs);
    return serial && ! serial->empty() ? std::optional<std::string> (*serial) : std::nullopt;
}

session::OperationResult McuFirmwareUpdate::checkSerialNumber (device::AmplifierDevice& device, const std::string& when,
                                                                   const std::string& consequence)
{
    if (! serialBeforeSwitch)
        return session::OperationResult::success();

    const auto answered = askSerialNumber (device);

    if (! answered || *answered == *serialBeforeSwitch)
        return session::OperationResult::success();

    return session::OperationResult::failure (session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier, "serial number " + when,
                                              "the device that answered " + when + " has the serial number " + *answered
                                                  + ", the amplifier switched to update mode has " + *serialBeforeSwitch + ": " + consequence
                                                  + "; disconnect the other amplifier and run the update again");
}

session::OperationResult McuFirmwareUpdate::writeImage (device::AmplifierDevice& device)
{
    session::ChunkWriter::Options options;
    options.chunkDelayMs = settings.chunkDelayMs;
    options.pacing = runPacing;
    options.ackWaitLimits = settings.ackWaitLimits;

    if (listener != nullptr)
        options.progress = [this] (int percent) { listener->mcuProgress (percent); };

    // The writer has already named the chunk where it ended; a stop asked for meanwhile wins.
    auto written = session::ChunkWriter (device, device.defaultSlot(), std::move (options)).write (imageToWrite.data(), imageToWrite.size());

    if (! written.succeeded())
        written.code = runPacing.stopRequested() ? session::ResultCode::stoppedOnRequest : session::ResultCode::flashWriteFailed;

    return written;
}

session::OperationResult McuFirmwareUpdate::startAndVerify (device::AmplifierDevice& device, const FwInfo& updated)
{
    if (const auto started = session::Bootloader (&device).writeStatus (protocol::byteOf (protocol::FwStatus::runFirmware)); ! started.succeeded())
        return failExchange (session::ResultCode::statusNotWritten, "SetFwStatus 1", started.context);

    if (listener != nullptr)
        listener->startRequested();

    runPacing.sleepFor (settings.stepDelayMs);
    session::ReadAsking firstAsking;

    if (doneCallback)
    {
        const auto back = reopen (doneCallback, device);

        if (back == ReopenOutcome::cannotTellApart)
            return session::OperationResult::failure (session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier, "after SetFwStatus 1", ambiguousAfterUpdate);

        if (back == ReopenOutcome::notBack)
            return session::OperationResult::failure (session::ResultCode::amplifierNotBack, "after SetFwStatus 1",
                                                      "the amplifier did not come back after the update, so the new image could not be checked");

        firstAsking = askingAfterReopen();
    }

    if (listener != nullptr)
        listener->checkingNewImage();

    // Only the amplifier itself can say whether it took the image: ask it.
    session::Bootloader bootloader (&device);
    const auto status = bootloader.readStatus (firstAsking);

    if (! status)
        return failExchange (session::ResultCode::amplifierNotBack, "GetFwStatus after the update", status.result().context);

    if (*status != protocol::byteOf (protocol::FwStatus::runFirmware))
        return session::OperationResult::failure (session::ResultCode::imageNotStarted, "GetFwStatus after the update",
                                                  *status == protocol::byteOf (protocol::FwStatus::updateMode)
                                                      ? std::string ("the amplifier did not start the new image: it is still in update mode")
                                                      : "the amplifier did not start the new image: its firmware status is " + std::to_string (*status));

    const auto running = bootloader.readInformation();

    if (! running)
        return failExchange (session::ResultCode::amplifierNotBack, "GetFwInfo after the update", running.result().context);

    if (! running->isSameHardwareAs (updated))
        return session::OperationResult::failure (session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier, "GetFwInfo after the update",
                                                  "the device that answered after the update reports " + running->hardwareText()
                                                      + ", the amplifier that was written reported " + updated.hardwareText());

    if (doneCallback)
        if (auto same = checkSerialNumber (device, "after the update", "the new image could not be checked"); ! same.succeeded())
            return same;

    if (imageToWrite.block() && running->fwVersion != imageToWrite.block()->fwVersion)
        return session::OperationResult::failure (session::ResultCode::versionNotInstalled, "GetFwInfo after the update",
                                                  "the amplifier reports " + running->mcuVersionText() + " after the update, the image is "
                                                      + imageToWrite.block()->mcuVersionText());

    return session::OperationResult::success();
}

session::OperationResult McuFirmwareUpdate::checkHardware (const FwInfo& reported, const FwInfo* beforeSwitch,
                                           const char* when)
{
    const auto where = std::string ("GetFwInfo ") + when;

    const auto& imageBlock = imageToWrite.block();

    if (imageBlock && ! reported.isSameHardwareAs (*imageBlock))
        return session::OperationResult::failure (session::ResultCode::wrongAmplifier, session::FailureCause::imageDoesNotFit, where,
                                                  "the device " + std::string (when) + " reports " + reported.hardwareText()
                                                      + ", the image is for " + imageBlock->hardwareText() + ": nothing was written");

    if (beforeSwitch != nullptr && ! reported.isSameHardwareAs (*beforeSwitch))
        return session::OperationResult::failure (session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier, where,
                                                  "the device " + std::string (when) + " reports " + reported.hardwareText()
                                                      + ", the amplifier switched to update mode reported " + beforeSwitch->hardwareText()
                                                      + ": nothing was written");

    return session::OperationResult::success();
}

ReopenOutcome McuFirmwareUpdate::reopen (const ReopenCallback& callback, device::AmplifierDevice& device)
{
    reopenStartedMs = runPacing.nowMs();
    return callback (device, *this);
}

session::ReadAsking McuFirmwareUpdate::askingAfterReopen()
{
    session::ReadAsking asking;
    asking.limits = settings.firstReplyAfterReopenLimits;
    asking.askAgain = [this] { return ! runPacing.stopRequested() && runPacing.nowMs() - reopenStartedMs < settings.reopenTiming.boundMs; };
    return asking;
}

//==============================================================================
ReopenOutcome reopenDevice (device::AmplifierDevice& device, McuFirmwareUpdate& update)
{
    return reopenAfterModeSwitch (device, update.pacing(), update.options().reopenTiming);
}
} // namespace update
