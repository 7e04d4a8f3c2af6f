/*
 * Turns each step an MCU update reports into text for platform::reportLine, one line per call,
 * except that the firmware record is handed to reportFirmwareInformation. These methods keep no
 * state, so the lines follow the order of the calls.
 */
#include "app/McuUpdateLines.h"

#include "app/FirmwareInfoLines.h"
#include "platform/LineSink.h"

#include <string>

namespace app
{
void McuUpdateLines::slotChosen (int slot)
{
    platform::reportLine ("Get FW SID: " + std::to_string (slot));
}

void McuUpdateLines::statusRead (uint8_t status)
{
    // std::to_string takes the uint8_t as an int, so a status of 1 prints as a number, not as a
    // character.
    platform::reportLine ("Get FW Status: " + std::to_string (status));
}

void McuUpdateLines::switchedToUpdateMode()
{
    platform::reportLine ("Set FW Status as 0");
}

void McuUpdateLines::stepDelay (int32_t milliseconds)
{
    platform::reportLine ("Will sleep for " + std::to_string (milliseconds) + " ms");
}

void McuUpdateLines::informationRead (const protocol::bootloader::FwInfo& info)
{
    reportFirmwareInformation (info);
}
} // namespace app
