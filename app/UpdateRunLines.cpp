/*
 * Turns the events of an update run into console lines through platform::reportLine, from the MCU
 * steps to the amplifier's return. Each call reports at once and nothing is remembered between
 * calls, so repeated events give repeated lines.
 */
#include "app/UpdateRunLines.h"

#include "app/FirmwareInfoLines.h"
#include "platform/LineSink.h"

#include <string>

namespace app
{
void UpdateRunLines::slotChosen (int slot)
{
    platform::reportLine ("Get FW SID: " + std::to_string (slot));
}

void UpdateRunLines::statusRead (uint8_t status)
{
    platform::reportLine ("Get FW Status: " + std::to_string (status));
}

void UpdateRunLines::switchedToUpdateMode()
{
    platform::reportLine ("Set FW Status as 0");
}

void UpdateRunLines::stepDelay (int32_t milliseconds)
{
    platform::reportLine ("Will sleep for " + std::to_string (milliseconds) + " ms");
}

void UpdateRunLines::informationRead (const protocol::bootloader::FwInfo& info)
{
    reportFirmwareInformation (info);
}

void UpdateRunLines::mcuProgress (int percent)
{
    // RunLogging recognises progress lines by the prefix "Updating: " and drops repeats from the
    // log, so a change to this wording must be made there too.
    platform::reportLine ("Updating: " + std::to_string (percent) + "%");
}

void UpdateRunLines::amplifierFoundAgain()
{
    platform::reportLine ("Found device and connected!");
}
} // namespace app
