#pragma once

#include <string>

namespace update
{
/** What an update run is to rewrite, and on which amplifier, as the identification decided it.
    The window keeps it from the connected screen until "Update Firmware" starts the run, so the
    run never has to read it back from the screen's texts. */
struct UpdatePlan
{
    bool mcuDue = false;        ///< the MCU firmware is behind, its last update did not finish, or the name is not recognised
    bool bluetoothDue = false;  ///< the Bluetooth module's firmware is behind the file's

    /** The identified amplifier's serial number: after the Bluetooth stage the run reconnects
        to this amplifier, not to whichever is found first (empty: the first one found). */
    std::string amplifierSerial;

    /** The amplifier was found in update mode: its last MCU update did not finish and its flash
        may hold part of an image. */
    bool lastMcuUpdateUnfinished = false;

    /** The versions the identification read, and the ones a successful stage installs: for the
        update history and the failure details (empty: not known). */
    std::string mcuVersion;
    std::string bluetoothVersion;
    std::string mcuTarget;
    std::string bluetoothTarget;

    bool nothingDue() const noexcept { return ! mcuDue && ! bluetoothDue; }

    /** Both parts are due on an amplifier in update mode: the MCU stage runs first. Such an
        amplifier is never switched to Bluetooth update mode, since the module's restart after
        its download would have it run a flash that may hold half an image. */
    bool mcuFirst() const noexcept { return mcuDue && bluetoothDue && lastMcuUpdateUnfinished; }
};
} // namespace update
