#pragma once

#include "session/BootloaderListener.h"
#include "session/OperationResult.h"
#include "update/UpdatePlan.h"
#include "update/UpdateSteps.h"

#include <functional>
#include <optional>
#include <string>

namespace device
{
class DeviceManager;
}

namespace update
{
/** The amplifier models of the family; the number of orvik40 and orvikMini is also the code
    of the "Wrong Device" screen. */
enum class Model : int
{
    orvikGo = 0,
    orvik40 = 1,
    orvikMini = 2
};

/** Which model an amplifier is, from its device name and serial number. */
struct ModelDecision
{
    Model model = Model::orvikGo;
    bool nameRecognised = true;  ///< false when neither the name nor the serial told the model
};

/** The name decides ("Orvik GO", "Orvik 40", "Orvik MINI", exact and case-sensitive); any other
    name falls back to the serial's prefix ("K7A0" the 40 class, "K7B1" the MINI class); anything
    else is taken for an Orvik GO whose name is not recognised. */
ModelDecision decideModel (const std::string& name, const std::string& serial);

/** The Bluetooth version to update to, from the version text the Bluetooth firmware file gave:
    empty for an empty text or none (the library refused the file), else its first 4 characters. */
std::string targetBluetoothVersion (const std::optional<std::string>& fileVersionText);

/** The texts of the connected screen's firmware rows, and what is due. */
struct VersionRows
{
    std::string mcuText;        ///< the amplifier's MCU version, with " -> target" when due
    std::string bluetoothText;  ///< the Bluetooth version or "N/A", with " -> target" when due
    UpdatePlan plan;            ///< the rows that carry an arrow, as data for the update run

    /** The amplifier was found in update mode: an earlier update did not finish, its flash may
        hold part of an image, and it must not be told to run it. */
    bool lastUpdateUnfinished = false;

    /** Nothing to update: the "You're Up-to-Date" screen follows. */
    bool upToDate() const noexcept { return plan.nothingDue(); }
};

/** Compares the amplifier's versions with the targets and marks each row that needs updating
    with " -> " and its target. An empty amplifier Bluetooth version reads "N/A" and is never
    updated. An unrecognised name, and an amplifier whose last update did not finish (found in
    update mode), always get the MCU arrow and are never up to date.

    Returns nothing when two versions cannot be compared (see compareVersions), e.g. an empty
    targetBluetooth against a non-empty bluetoothVersion. */
std::optional<VersionRows> decideVersionRows (const std::string& mcuVersion, const std::string& bluetoothVersion,
                               const std::string& targetMcu, const std::string& targetBluetooth, bool nameRecognised,
                               bool lastUpdateUnfinished = false);

/** decideVersionRows for identifyAmplifier: the rows, or, for versions that cannot be
    compared, versionsNotComparable with a line that says which as its reason and, as its cause,
    whose version is to blame: the Bluetooth file's (bluetoothFileUnreadable) or the amplifier's
    (amplifierVersionUnreadable). */
session::Result<VersionRows> compareFirmware (const std::string& mcuVersion, const std::string& bluetoothVersion, const std::string& targetMcu,
                                         const std::string& targetBluetooth, bool nameRecognised, bool lastUpdateUnfinished);

/** What identifying the connected amplifier found. */
struct Identification
{
    enum class Outcome
    {
        failed,       ///< failure holds the code and the reason saying what failed
        wrongDevice,  ///< model is the family's other model (Model::orvik40 or Model::orvikMini)
        upToDate,     ///< nothing to update
        updateDue     ///< serial and rows for the connected screen; rows.plan says what is due
    };

    Outcome outcome = Outcome::failed;
    session::OperationResult failure;

    /** The amplifier answered "GetFwStatus". Known as soon as it was read, whatever the outcome;
        an identification that failed or ended before (name, serial number, no answer) or met
        another model never reads it. */
    bool statusRead = false;

    /** The amplifier reported update mode (status 0): an earlier update did not finish. Known
        as soon as the status was read, whatever the outcome. */
    bool inUpdateMode = false;

    /** With an update due: more than one MIDI port could be this amplifier's (another
        amplifier of its model is connected), so the update would refuse with code 18. */
    bool anotherAmplifierConnected = false;
    Model model = Model::orvikGo;
    std::string serial;
    VersionRows rows;

    /** True unless the status was read and said the amplifier is not in update mode: an
        amplifier whose status is not known may hold half an image and must not be told to run
        its flash. */
    bool mayBeInUpdateMode() const noexcept { return ! statusRead || inUpdateMode; }
};

/** Hears an identification as it goes, on the thread that identifies. */
class IdentificationListener
{
public:
    virtual ~IdentificationListener() = default;

    /** The amplifier answered its device name and serial number, before anything else is asked. */
    virtual void amplifierNamed (const std::string& name, const std::string& serial) = 0;
};

/** Finds out which amplifier is the manager's current one, on the calling thread.

    Reads the device name and serial number and tells listener (may be null); the family's other
    models end there. For an
    Orvik GO it reads the firmware status (update mode: the last update did not finish) and the
    firmware versions, and compares them with the embedded MCU image and "ble_firmware.fw" in the
    working directory. The plan carries the serial number, so the update run can find this
    amplifier again. An amplifier that does not answer fails with
    identificationFailed, versions that cannot be compared with versionsNotComparable; the
    failure's reason is the line to show for it ("Identification failed: <why>"), its context
    names the request and what its exchange saw. The serial number and versions read before a
    failure stay in rows.plan.

    stopRequested (may be empty) is asked between the requests: once it answers true, the
    identification ends there with stoppedOnRequest, so a closing window waits at most for the
    request under way. bootloaderListener (may be null) hears the information read.
*/
Identification identifyAmplifier (device::DeviceManager& manager, const update::StopCheck& stopRequested = {},
                                  IdentificationListener* listener = nullptr, session::BootloaderListener* bootloaderListener = nullptr);
} // namespace update
