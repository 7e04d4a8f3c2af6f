#pragma once

#include "protocol/BootloaderNames.h"

namespace session
{
/** Hears a session::Bootloader's exchanges as they go, on the thread that runs them; whoever
    wants them said words them. Every function does nothing unless overridden. */
class BootloaderListener
{
public:
    virtual ~BootloaderListener() = default;

    /** command's request is about to be sent; a read asked again is not told again. */
    virtual void requestSending (protocol::BootloaderCommand command) { (void) command; }

    /** The device took command's request: told once per exchange, however often it is asked. */
    virtual void requestSent (protocol::BootloaderCommand command) { (void) command; }

    /** command's request went out, but no reply came, or none that could be read. */
    virtual void replyUnreadable (protocol::BootloaderCommand command) { (void) command; }
};
} // namespace session
