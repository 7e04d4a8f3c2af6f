#pragma once

#include "app/BootloaderLines.h"
#include "update/UpdateRunObserver.h"

namespace app
{
/** Says an update run in the console's fixed lines, to platform::reportLine, as it goes: its
    MCU stage's "Get FW SID: 0", "Get FW Status: 1", "Set FW Status as 0", "Will sleep for 0 ms",
    the information read's lines (BootloaderLines), the record itself (FirmwareInfoLines) and
    "Updating: N%" after every chunk; "Found device and connected!" when the amplifier is found
    again after the Bluetooth stage.
    As a bootloader listener it also says an identification's information read. The console's
    --path and the window's runs hear the same. Any thread. */
class UpdateRunLines : public update::UpdateRunObserver
{
public:
    void slotChosen (int slot) override;
    void statusRead (uint8_t status) override;
    void switchedToUpdateMode() override;
    void stepDelay (int32_t milliseconds) override;
    void informationRead (const protocol::bootloader::FwInfo& info) override;
    void mcuProgress (int percent) override;
    void amplifierFoundAgain() override;

    void requestSending (protocol::BootloaderCommand command) override { bootloaderLines.requestSending (command); }
    void requestSent (protocol::BootloaderCommand command) override { bootloaderLines.requestSent (command); }
    void replyUnreadable (protocol::BootloaderCommand command) override { bootloaderLines.replyUnreadable (command); }

private:
    BootloaderLines bootloaderLines;
};
} // namespace app
