#pragma once

#include "session/Pacing.h"

namespace device
{
class AmplifierDevice;
}

namespace update
{
/** How following an amplifier through a re-enumeration ended. */
enum class ReopenOutcome
{
    reopened,         ///< its ports are back and open again
    notBack,          ///< not back within the bound, or the caller asked to stop
    cannotTellApart   ///< more than one port carries its port names: another amplifier of its model
};

/** The pace and the bounds of following an amplifier after a mode switch.

    An amplifier that changes mode drops off the USB bus and enumerates again. Dropping off
    takes the firmware's jump to the other image, the hub's next report of the port change
    (a hub is polled at most every 255 ms) and the system's removal of the MIDI driver's
    ports: well under a second. Ports still listed after dropGraceMs belong to an amplifier
    that switched without re-enumerating, and are used as they are. */
struct ReopenTiming
{
    int pollMs = 50;          ///< how often the port lists are looked at
    int dropGraceMs = 1000;   ///< how long the ports may take to go
    int boundMs = 30000;      ///< from the close until the amplifier must be open again
};

/** Closes the device's connection and opens it again once the amplifier is back.

    Watches the port lists every pollMs: first until both of the amplifier's ports have gone (at
    most dropGraceMs), then until both are listed again, and opens them as soon as they are; nothing
    is sent to a port before that. Whenever more than one port carries one of the amplifier's
    port names, nothing is opened: two amplifiers of one model look alike to the bootloader,
    and only the host can refuse to guess between them. pacing sleeps between the looks and
    tells the time; its stop check ends the wait at the next look. */
ReopenOutcome reopenAfterModeSwitch (device::AmplifierDevice& device, const session::Pacing& pacing, const ReopenTiming& timing = {});
} // namespace update
