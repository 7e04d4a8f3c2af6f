#pragma once

#include "app/BootloaderLines.h"
#include "update/UpdateRunObserver.h"

namespace app
{
/** Says an update run's MCU stage in the console's fixed lines, to platform::reportLine, as
    it goes: "Get FW SID: 0", "Get FW Status: 1", "Set FW Status as 0", "Will sleep for 0 ms",
    the information read's lines (BootloaderLines) and the record itself (FirmwareInfoLines).
    As a bootloader listener it also says an identification's information read. The console's
    --path and the window's runs hear the same. Any thread. */
class McuUpdateLines : public update::UpdateRunObserver
{
public:
    void slotChosen (int slot) override;
    void statusRead (uint8_t status) override;
    void switchedToUpdateMode() override;
    void stepDelay (int32_t milliseconds) override;
    void informationRead (const protocol::bootloader::FwInfo& info) override;

    void requestSending (protocol::BootloaderCommand command) override { bootloaderLines.requestSending (command); }
    void requestSent (protocol::BootloaderCommand command) override { bootloaderLines.requestSent (command); }
    void replyUnreadable (protocol::BootloaderCommand command) override { bootloaderLines.replyUnreadable (command); }

private:
    BootloaderLines bootloaderLines;
};
} // namespace app
