#pragma once

#include "session/BootloaderListener.h"

namespace app
{
/** Says a bootloader's information read in the console's fixed lines, to platform::reportLine:
    "Sending GetFwInfo command" before its request, "Sent GetFwInfo command" once the amplifier
    took it, and "Cannot read RetFwInfo data!" when no readable reply came. Support staff know
    the information read by these lines; the other commands go unsaid. Any thread. */
class BootloaderLines final : public session::BootloaderListener
{
public:
    void requestSending (protocol::BootloaderCommand command) override;
    void requestSent (protocol::BootloaderCommand command) override;
    void replyUnreadable (protocol::BootloaderCommand command) override;
};
} // namespace app
