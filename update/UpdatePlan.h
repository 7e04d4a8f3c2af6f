#pragma once

/** What an update run is to rewrite, as the identification decided it. The window keeps it
    from the connected screen until "Update Firmware" starts the run, so the run never has to
    read it back from the screen's texts. */
struct UpdatePlan
{
    bool mcuDue = false;        ///< the MCU firmware is behind (or the amplifier's name is not recognised)
    bool bluetoothDue = false;  ///< the Bluetooth module's firmware is behind the file's

    bool nothingDue() const noexcept { return ! mcuDue && ! bluetoothDue; }
};
