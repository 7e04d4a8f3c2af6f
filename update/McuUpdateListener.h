#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/BootloaderListener.h"

#include <cstdint>

namespace update
{
/** Hears an MCU update (McuFirmwareUpdate) as it goes, on the run's thread, in this order:
    the slot chosen, the status read, the switch to update mode (only from status 1), the step
    delay before the information is read, that read itself (the BootloaderListener events of
    the "GetFwInfo" in update mode; the update's other exchanges are not told), the information
    it gave, the percentage written after every accepted chunk, the final status write, the
    check of the new image once the amplifier is back, and its confirmation. Whoever wants the run said
    words it; every function does nothing unless overridden. */
class McuUpdateListener : public session::BootloaderListener
{
public:
    /** The run talks to the bootloader on slot, the device's default slot. */
    virtual void slotChosen (int slot) { (void) slot; }

    /** The firmware status the amplifier reported before anything was changed. */
    virtual void statusRead (uint8_t status) { (void) status; }

    /** "SetFwStatus" 0 went out: the amplifier switches to update mode. */
    virtual void switchedToUpdateMode() {}

    /** The run pauses for milliseconds before it reads the information in update mode. */
    virtual void stepDelay (int32_t milliseconds) { (void) milliseconds; }

    /** The firmware information read in update mode, right after its request's events and
        before it is checked. */
    virtual void informationRead (const protocol::bootloader::FwInfo& info) { (void) info; }

    /** The write reached percent (told after every accepted chunk, so a percentage may come
        more than once). */
    virtual void mcuProgress (int percent) { (void) percent; }

    /** "SetFwStatus" 1 went out after the last chunk: the amplifier restarts into the new image. */
    virtual void startRequested() {}

    /** The amplifier is back after its restart (or is not re-opened): the check of the new
        image begins. */
    virtual void checkingNewImage() {}

    /** The amplifier runs the new image: every check after the update passed. Told only then. */
    virtual void newImageConfirmed() {}
};
} // namespace update
