#pragma once

/** What a result screen reports.

    Failure codes (kind Failed, shown as "Error Code: N"):
    - 8 to 16: the MCU update session (update/FirmwareUpdateSession.h), e.g. 16 writing the flash failed;
      17 (a run stopped because the window was closed) never reaches a screen;
    - -2, -6, -7 (still busy after 30 s) and the module's own codes: the Bluetooth module download
      (update/BleFirmwareUpdater.h);
      -3 / -65535: "ble_firmware.fw" gave no version or was refused; -4: Bluetooth update incomplete
      (its own title and advice);
    - -10 to -15: the Python step (ui/PythonInstaller.h), each with its own advice;
    - our own, with the generic advice: -20 the amplifier stopped answering during identification,
      -21 firmware versions that cannot be compared (ui/DeviceIdentification.h), -22 an update run
      stopped by an unexpected error (ui/UpdateRun.h).
*/
enum class ResultKind
{
    Updated = 0,     ///< the update finished without error; code 0
    UpToDate = 1,    ///< nothing needed updating; code 0
    Failed = 2,      ///< code is the failure code
    WrongDevice = 3  ///< code is the model found: 1 the Orvik 40 class, 2 the Orvik MINI class
};

/** Which badge is drawn over the hero picture's lower right corner. */
enum class BadgeKind
{
    None = 0,   ///< no badge
    Update = 1, ///< upward arrow: an update is running
    Ok = 2,     ///< check mark
    Error = 3   ///< exclamation mark
};
