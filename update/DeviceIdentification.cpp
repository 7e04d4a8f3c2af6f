#include "update/DeviceIdentification.h"

#include "device/DeviceManager.h"
#include "session/Bootloader.h"
#include "session/GenericDeviceSession.h"
#include "update/BluetoothFirmwareUpdater.h"
#include "update/EmbeddedImage.h"
#include "update/UpdateSteps.h"
#include "update/VersionComparison.h"

#include <string>

namespace update
{
namespace
{
const char* const arrow = " -> ";

bool startsWith (const std::string& text, const char* prefix)
{
    return text.rfind (prefix, 0) == 0;
}

/** The amplifier's firmware status ("GetFwStatus"), or why it was not read. */
session::Result<uint8_t> readFirmwareStatus (device::AmplifierDevice& device)
{
    return session::Bootloader (&device).readStatus();
}

/** Why a name or serial-number request failed: what went wrong in the exchange, or the code
    of a session that could not start (no device, no free slot). */
std::string describeTextFailure (const session::OperationResult& failure)
{
    if (failure.code == session::ResultCode::noAnswer)
        return failure.context;

    return "session failed with code " + std::to_string (failure.number());
}

const char* const identificationContext = "Identification";

/** The failure of an amplifier that stopped answering (or was never reachable) at the request
    where: said instead of showing half-read information. */
session::OperationResult identificationFailure (const std::string& where, const std::string& why)
{
    return session::OperationResult::failure (session::ResultCode::identificationFailed, std::string (identificationContext) + ": " + where,
                                              "Identification failed: " + why);
}
/** A version text made of numbers (compared part by part with itself). */
bool isReadableVersion (const std::string& version)
{
    return ! version.empty() && compareVersions (version, version).has_value();
}

/** Which side of two versions that could not be compared (decideVersionRows) is to blame: for
    the Bluetooth versions, the updater's file where its version is not made of numbers, else
    the amplifier's version; for the MCU versions, the amplifier's where the image's is readable. */
session::FailureCause whoseVersionIsUnreadable (const std::string& mcuVersion, const std::string& targetMcu,
                                                const std::string& targetBluetooth)
{
    if (! compareVersions (mcuVersion, targetMcu))
        return isReadableVersion (targetMcu) ? session::FailureCause::amplifierVersionUnreadable : session::FailureCause::none;

    return isReadableVersion (targetBluetooth) ? session::FailureCause::amplifierVersionUnreadable
                                               : session::FailureCause::bluetoothFileUnreadable;
}
} // namespace

ModelDecision decideModel (const std::string& name, const std::string& serial)
{
    if (name == "Orvik GO")
        return { Model::orvikGo, true };
    if (name == "Orvik 40")
        return { Model::orvik40, true };
    if (name == "Orvik MINI")
        return { Model::orvikMini, true };

    // Older units may answer with another name; the serial's prefix still tells the model.
    if (startsWith (serial, "K7A0"))
        return { Model::orvik40, true };
    if (startsWith (serial, "K7B1"))
        return { Model::orvikMini, true };

    return { Model::orvikGo, false };
}

std::string targetBluetoothVersion (const std::optional<std::string>& fileVersionText)
{
    if (! fileVersionText)
        return {};

    return fileVersionText->substr (0, 4);
}

std::optional<VersionRows> decideVersionRows (const std::string& mcuVersion, const std::string& bluetoothVersion,
                               const std::string& targetMcu, const std::string& targetBluetooth, bool nameRecognised,
                               bool lastUpdateUnfinished)
{
    const auto mcuCompared = compareVersions (mcuVersion, targetMcu);

    if (! mcuCompared)
        return std::nullopt;

    const int mcuOrder = *mcuCompared;
    int bluetoothOrder = 0;

    VersionRows rows { mcuVersion, bluetoothVersion, {}, lastUpdateUnfinished };
    rows.plan.mcuVersion = mcuVersion;
    rows.plan.bluetoothVersion = bluetoothVersion;
    rows.plan.mcuTarget = targetMcu;
    rows.plan.bluetoothTarget = targetBluetooth;

    // A module that reports no version is left alone.
    if (bluetoothVersion.empty())
    {
        rows.bluetoothText = "N/A";
    }
    else
    {
        const auto bluetoothCompared = compareVersions (bluetoothVersion, targetBluetooth);

        if (! bluetoothCompared)
            return std::nullopt;

        bluetoothOrder = *bluetoothCompared;
    }

    if (nameRecognised && ! lastUpdateUnfinished && mcuOrder >= 0 && bluetoothOrder >= 0)
        return rows; // nothing due: up to date

    // An unrecognised name is offered the MCU update even when the versions are equal, and so
    // is an amplifier whose flash may hold half an image, whatever its version reads.
    rows.plan.mcuDue = ! nameRecognised || lastUpdateUnfinished || mcuOrder < 0;
    rows.plan.bluetoothDue = bluetoothOrder < 0;
    rows.plan.lastMcuUpdateUnfinished = lastUpdateUnfinished;

    if (rows.plan.mcuDue)
        rows.mcuText += arrow + targetMcu;

    if (rows.plan.bluetoothDue)
        rows.bluetoothText += arrow + targetBluetooth;

    return rows;
}

session::Result<VersionRows> compareFirmware (const std::string& mcuVersion, const std::string& bluetoothVersion, const std::string& targetMcu,
                                         const std::string& targetBluetooth, bool nameRecognised, bool lastUpdateUnfinished)
{
    if (auto rows = decideVersionRows (mcuVersion, bluetoothVersion, targetMcu, targetBluetooth, nameRecognised, lastUpdateUnfinished))
        return std::move (*rows);

    return session::OperationResult::failure (
        session::ResultCode::versionsNotComparable, whoseVersionIsUnreadable (mcuVersion, targetMcu, targetBluetooth),
        std::string (identificationContext) + ": comparing the firmware versions",
        "Identification failed: cannot compare the firmware versions: amplifier MCU \"" + mcuVersion + "\", Bluetooth \""
            + bluetoothVersion + "\"; updater MCU \"" + targetMcu + "\", Bluetooth \"" + targetBluetooth + "\" (from "
            + bluetoothFirmwarePath() + "): a part is not a decimal number within the int range");
}

namespace
{
/** One identification of one amplifier, step by step; each step returns false where the
    identification ends (found then says how). */
class AmplifierIdentifier
{
public:
    AmplifierIdentifier (device::AmplifierDevice& deviceToAsk, const update::StopCheck& stopCheck, IdentificationListener* heard,
                         session::BootloaderListener* bootloaderHeard)
        : device (deviceToAsk), stopRequested (stopCheck), listener (heard), bootloaderListener (bootloaderHeard)
    {
    }

    Identification run()
    {
        if (! stopped() && readWhoItIs() && ! stopped() && readStatus() && ! stopped())
            compareVersionsRead();

        return found;
    }

private:
    /** Name and serial number: which model it is. Another model of the family ends here. */
    bool readWhoItIs()
    {
        const auto name = session::readText<session::DeviceNameSession> (&device);

        if (! name)
            return fail ("device name", describeTextFailure (name.result()));

        if (stopped())
            return false;

        const auto serial = session::readText<session::SerialNumberSession> (&device);

        if (! serial)
            return fail ("serial number", describeTextFailure (serial.result()));

        // What was read is kept for the failure details, also when a later request fails.
        found.serial = found.rows.plan.amplifierSerial = *serial;
        decision = decideModel (*name, found.serial);

        if (listener != nullptr)
            listener->amplifierNamed (*name, found.serial);

        if (decision.model == Model::orvikGo)
            return true;

        found.outcome = Identification::Outcome::wrongDevice;
        found.model = decision.model;
        return false;
    }

    /** The firmware status: an amplifier still in update mode was left there by an update that
        did not finish. */
    bool readStatus()
    {
        const auto status = readFirmwareStatus (device);

        // The console's words since the first release: the exchange's own stays in the context.
        if (! status)
            return fail ("GetFwStatus: " + status.result().context, "no answer to GetFwStatus");

        found.statusRead = true;
        found.inUpdateMode = *status == protocol::byteOf (protocol::FwStatus::updateMode);
        return true;
    }

    /** The firmware versions, against the embedded MCU image and "ble_firmware.fw". */
    void compareVersionsRead()
    {
        const auto versions = session::Bootloader (&device, bootloaderListener).readInformation();

        if (! versions)
        {
            fail (versions.result().failureText(), "firmware version session failed with code " + std::to_string (versions.result().number()));
            return;
        }

        const auto mcuText = protocol::bootloader::versionText (versions->fwVersion);
        const auto bluetoothText = protocol::bootloader::shortText (versions->btVersion);
        const auto targetBluetooth = targetBluetoothVersion (update::readBluetoothFileVersion());

        auto compared = compareFirmware (mcuText, bluetoothText, update::embeddedImageVersion(), targetBluetooth, decision.nameRecognised,
                                         found.inUpdateMode);

        if (compared)
            found.rows = std::move (compared.value());

        found.failure = compared.result();
        found.rows.plan.amplifierSerial = found.serial;

        if (! found.failure.succeeded())
        {
            // The versions were read all the same.
            found.rows.plan.mcuVersion = mcuText;
            found.rows.plan.bluetoothVersion = bluetoothText;
            found.outcome = Identification::Outcome::failed;
            return;
        }

        found.outcome = found.rows.upToDate() ? Identification::Outcome::upToDate : Identification::Outcome::updateDue;

        // Said before the click: the MCU update refuses to start beside another amplifier of the model.
        if (found.outcome == Identification::Outcome::updateDue)
            found.anotherAmplifierConnected = device.listPorts().ambiguous();
    }

    /** Asked before every request; true ends the identification there. */
    bool stopped()
    {
        if (! stopRequested || ! stopRequested())
            return false;

        found.outcome = Identification::Outcome::failed;
        found.failure = session::OperationResult::failure (session::ResultCode::stoppedOnRequest, "Identification stopped: the window is closing");
        return true;
    }

    bool fail (const std::string& where, const std::string& why)
    {
        found.outcome = Identification::Outcome::failed;
        found.failure = identificationFailure (where, why);
        return false;
    }

    device::AmplifierDevice& device;
    const update::StopCheck& stopRequested;
    IdentificationListener* listener;
    session::BootloaderListener* bootloaderListener;
    ModelDecision decision;
    Identification found;
};
} // namespace

Identification identifyAmplifier (device::DeviceManager& manager, const update::StopCheck& stopRequested, IdentificationListener* listener,
                                  session::BootloaderListener* bootloaderListener)
{
    // Held for the whole identification, whatever happens to the manager's reference meanwhile.
    const auto device = manager.currentDeviceShared();

    if (device == nullptr)
    {
        Identification found;
        found.failure = identificationFailure ("the amplifier", "no device");
        return found;
    }

    return AmplifierIdentifier (*device, stopRequested, listener, bootloaderListener).run();
}
} // namespace update
