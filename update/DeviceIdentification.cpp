#include "update/DeviceIdentification.h"

#include "device/DeviceManager.h"
#include "protocol/ReportLines.h"
#include "session/BootloaderCommands.h"
#include "session/DeviceInfoSessions.h"
#include "session/GenericDeviceSession.h"
#include "update/BluetoothFirmwareUpdater.h"
#include "update/EmbeddedImage.h"
#include "update/UpdateSteps.h"
#include "update/VersionComparison.h"

#include <stdexcept>
#include <string>

namespace
{
const char* const arrow = " -> ";

bool startsWith (const std::string& text, const char* prefix)
{
    return text.rfind (prefix, 0) == 0;
}

/** The amplifier's firmware status ("GetFwStatus"); throws when it does not answer. */
uint8_t readFirmwareStatus (qmhw::QmDevice& device)
{
    bootloader::MessageBuffer sendBuffer {}, replyBuffer {};
    uint8_t status = 0;

    if (! bootloader::getFwStatus (device, device.defaultSlot(), sendBuffer, replyBuffer, status))
        throw std::runtime_error ("no answer to GetFwStatus");

    return status;
}
} // namespace

ModelDecision decideModel (const std::string& name, const std::string& serial)
{
    if (name == "Orvik GO")
        return { modelOrvikGo, true };
    if (name == "Orvik 40")
        return { modelOrvik40, true };
    if (name == "Orvik MINI")
        return { modelOrvikMini, true };

    // Older units may answer with another name; the serial's prefix still tells the model.
    if (startsWith (serial, "K7A0"))
        return { modelOrvik40, true };
    if (startsWith (serial, "K7B1"))
        return { modelOrvikMini, true };

    return { modelOrvikGo, false };
}

std::string targetBluetoothVersion (const std::string& fileVersionText)
{
    if (fileVersionText.empty() || fileVersionText == BluetoothFirmwareUpdater::refusedFileVersion)
        return {};

    return fileVersionText.substr (0, 4);
}

VersionRows decideVersionRows (const std::string& mcuVersion, const std::string& bluetoothVersion,
                               const std::string& targetMcu, const std::string& targetBluetooth, bool nameRecognised,
                               bool lastUpdateUnfinished)
{
    const int mcuOrder = compareVersions (mcuVersion, targetMcu);
    int bluetoothOrder = 0;

    VersionRows rows { mcuVersion, bluetoothVersion, {}, lastUpdateUnfinished };

    // A module that reports no version is left alone.
    if (bluetoothVersion.empty())
        rows.bluetoothText = "N/A";
    else
        bluetoothOrder = compareVersions (bluetoothVersion, targetBluetooth);

    if (nameRecognised && ! lastUpdateUnfinished && mcuOrder >= 0 && bluetoothOrder >= 0)
        return rows; // nothing due: up to date

    // An unrecognised name is offered the MCU update even when the versions are equal, and so
    // is an amplifier whose flash may hold half an image, whatever its version reads.
    rows.plan.mcuDue = ! nameRecognised || lastUpdateUnfinished || mcuOrder < 0;
    rows.plan.bluetoothDue = bluetoothOrder < 0;

    if (rows.plan.mcuDue)
        rows.mcuText += arrow + targetMcu;

    if (rows.plan.bluetoothDue)
        rows.bluetoothText += arrow + targetBluetooth;

    return rows;
}

qm::OperationResult compareFirmware (const std::string& mcuVersion, const std::string& bluetoothVersion, const std::string& targetMcu,
                                     const std::string& targetBluetooth, bool nameRecognised, bool lastUpdateUnfinished,
                                     VersionRows& rows)
{
    try
    {
        rows = decideVersionRows (mcuVersion, bluetoothVersion, targetMcu, targetBluetooth, nameRecognised, lastUpdateUnfinished);
        return qm::OperationResult::success();
    }
    catch (const std::logic_error& error) // invalid_argument and out_of_range
    {
        return qm::OperationResult::failure (
            qm::ResultCode::versionsNotComparable,
            "Identification failed: cannot compare the firmware versions: amplifier MCU \"" + mcuVersion + "\", Bluetooth \""
                + bluetoothVersion + "\"; updater MCU \"" + targetMcu + "\", Bluetooth \"" + targetBluetooth + "\" (from "
                + bluetoothFirmwarePath() + "): " + error.what());
    }
}

Identification identifyAmplifier (const updatesteps::StopCheck& stopRequested)
{
    Identification found;

    // Asked before every request; true ends the identification there.
    const auto stopped = [&stopRequested, &found]
    {
        if (! stopRequested || ! stopRequested())
            return false;

        found.outcome = Identification::Outcome::failed;
        found.failure = qm::OperationResult::failure (qm::ResultCode::stoppedOnRequest, "Identification stopped: the window is closing");
        return true;
    };

    // Held for the whole identification, whatever happens to the manager's reference meanwhile.
    const auto currentDevice = qm::DeviceManager::getInstance().currentDeviceShared();
    auto* device = currentDevice.get();

    try
    {
        if (device == nullptr)
            throw std::runtime_error ("no device");

        if (stopped())
            return found;

        const auto name = qm::readText<qm::DeviceNameSession> (device);

        if (stopped())
            return found;

        found.serial = qm::readText<qm::SerialNumberSession> (device);
        const auto decision = decideModel (name, found.serial);

        qm::reportLine ("Connected device name:" + name);
        qm::reportLine ("Connected device sn:" + found.serial);

        if (decision.model != modelOrvikGo)
        {
            found.outcome = Identification::Outcome::wrongDevice;
            found.model = decision.model;
            return found;
        }

        // An amplifier still in update mode was left there by an update that did not finish.
        if (stopped())
            return found;

        found.inUpdateMode = readFirmwareStatus (*device) == wire::byteOf (wire::FwStatus::updateMode);

        bootloader::ReadFirmwareInfoSession versions;
        versions.timeoutMs = 3000;

        if (stopped())
            return found;

        if (! versions.run (device))
            throw std::runtime_error ("firmware version session failed with code " + std::to_string (versions.errorCode));

        const auto mcuText = bootloader::versionText (versions.info.fwVersion);
        const auto bluetoothText = bootloader::shortText (versions.info.btVersion);
        const auto targetBluetooth = targetBluetoothVersion (updatesteps::readBluetoothFileVersion());

        found.failure = compareFirmware (mcuText, bluetoothText, embeddedimage::version(), targetBluetooth, decision.nameRecognised,
                                         found.inUpdateMode, found.rows);
        found.rows.plan.amplifierSerial = found.serial;

        if (! found.failure.succeeded())
        {
            found.outcome = Identification::Outcome::failed;
            return found;
        }
    }
    catch (const std::exception& error)
    {
        // The amplifier stopped answering (or was never reachable): say so instead of showing
        // half-read information.
        found.outcome = Identification::Outcome::failed;
        found.failure = qm::OperationResult::failure (qm::ResultCode::identificationFailed, std::string ("Identification failed: ") + error.what());
        return found;
    }

    found.outcome = found.rows.upToDate() ? Identification::Outcome::upToDate : Identification::Outcome::updateDue;
    return found;
}
