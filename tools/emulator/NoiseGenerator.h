#pragma once

#include "tools/emulator/BootloaderReplies.h"

#include <vector>

namespace emulator
{
/** Junk the amplifier sends before a reply when --noise is on, to prove that the updater's
    receive path routes or drops everything that is not the awaited answer.
*/
class NoiseGenerator
{
public:
    /** Slot of the stray but valid numbered frame: one no session of the updater is using. */
    static constexpr uint8_t straySlot = 50;

    /** The packets to send before a reply, in order.
        @param replySlot   index the reply is for (0, the default slot, for bootloader replies)
        @param replyIsFwStatus true when the reply is a "RetFwStatus"; no stale one is sent then
        @param currentStatus   status byte that a stale "RetFwStatus" carries
    */
    static std::vector<Bytes> packetsBefore (uint8_t replySlot, bool replyIsFwStatus, uint8_t currentStatus);
};
} // namespace emulator
