#pragma once

#include <string>

class MainComponent;

/** Our own result code for an amplifier that stopped answering (or could not be reached) while
    it was being identified; shown as "Error Code: -20" with the generic advice. */
constexpr int identificationFailedCode = -20;

/** Our own result code for firmware versions that cannot be compared (a part without digits or
    beyond the int range, or no usable Bluetooth firmware file to compare with); shown as
    "Error Code: -21" with the generic advice. */
constexpr int versionsNotComparableCode = -21;

/** Model codes; 1 and 2 are also the code of the "Wrong Device" screen. */
constexpr int modelOrvikGo = 0;
constexpr int modelOrvik40 = 1;
constexpr int modelOrvikMini = 2;

/** Which model an amplifier is, from its device name and serial number. */
struct ModelDecision
{
    int model = modelOrvikGo;    ///< modelOrvikGo, modelOrvik40 or modelOrvikMini
    bool nameRecognised = true;  ///< false when neither the name nor the serial told the model
};

/** The name decides ("Orvik GO", "Orvik 40", "Orvik MINI", exact and case-sensitive); any other
    name falls back to the serial's prefix ("K7A0" the 40 class, "K7B1" the MINI class); anything
    else is taken for an Orvik GO whose name is not recognised. */
ModelDecision decideModel (const std::string& name, const std::string& serial);

/** The Bluetooth version to update to, from the version text the Bluetooth firmware file gave:
    empty for an empty text or "-65535" (no usable file), else its first 4 characters. */
std::string targetBluetoothVersion (const std::string& fileVersionText);

/** The texts of the connected screen's firmware rows, and whether anything is due. */
struct VersionRows
{
    std::string mcuText;        ///< the amplifier's MCU version, with " -> target" when due
    std::string bluetoothText;  ///< the Bluetooth version or "N/A", with " -> target" when due
    bool upToDate = false;      ///< nothing to update: the "You're Up-to-Date" screen follows
};

/** Compares the amplifier's versions with the targets and marks each row that needs updating
    with " -> " and its target. An empty amplifier Bluetooth version reads "N/A" and is never
    updated. An unrecognised name always gets the MCU arrow and is never up to date.

    Throws std::invalid_argument or std::out_of_range (from compareVersions) when two versions
    cannot be compared, e.g. an empty targetBluetooth against a non-empty bluetoothVersion. */
VersionRows decideVersionRows (const std::string& mcuVersion, const std::string& bluetoothVersion,
                               const std::string& targetMcu, const std::string& targetBluetooth, bool nameRecognised);

/** decideVersionRows for identifyDevice: returns 0 and fills rows, or, for versions that cannot be
    compared, returns versionsNotComparableCode and fills failure with a line that says which. */
int compareFirmware (const std::string& mcuVersion, const std::string& bluetoothVersion, const std::string& targetMcu,
                     const std::string& targetBluetooth, bool nameRecognised, VersionRows& rows, std::string& failure);

/** Finds out which amplifier is connected and shows what comes next, on the message thread.

    Reads the device name and serial number and prints them; the family's other models end on the
    "Wrong Device" screen. For an Orvik GO it reads the firmware versions and compares them with
    the embedded MCU image and "ble_firmware.fw" in the working directory: both current ends on
    "You're Up-to-Date", otherwise the connected screen shows the rows (with arrows where due) and
    monitoring starts again. An amplifier that does not answer ends on the Failed screen with
    identificationFailedCode, versions that cannot be compared with versionsNotComparableCode;
    either way a line on standard output says what failed.
*/
void identifyDevice (MainComponent& owner);
