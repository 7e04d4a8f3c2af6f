#pragma once

class MainComponent;

/** Our own result code for an amplifier that stopped answering (or could not be reached) while
    it was being identified; shown as "Error Code: -20". */
constexpr int identificationFailedCode = -20;

/** Finds out which amplifier is connected and shows what comes next, on the message thread.

    Reads the device name and serial number and prints them; the family's other models end on the
    "Wrong Device" screen. For an Orvik GO it reads the firmware versions, shows them on the
    connected screen and starts monitoring again. An amplifier that does not answer ends on the
    Failed screen with identificationFailedCode.
*/
void identifyDevice (MainComponent& owner);
