#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace device
{
class AmplifierDevice;
}

/** Whether the amplifier's battery holds enough for its firmware to be rewritten.

    The amplifier runs on one lithium-ion cell, and an amplifier that turns itself off in the
    middle of a write is left with half an image (its bootloader keeps it updatable, but the
    player must run the update again). A cell under load reads about 3.7 V half full and falls
    steeply below 3.5 V, where little of its charge is left; at 3.3 V it is low. So below
    3.5 V the updater warns before anything is written: the window asks whether to update
    anyway or go back and charge it first, the console says so on standard error and goes on.
*/
namespace update
{
/** The lowest voltage, in millivolts, at which an update goes on without a warning. */
constexpr int lowBatteryMillivolts = 3500;

/** What the amplifier said of its battery before an update. */
struct BatteryCheck
{
    std::optional<int> millivolts; ///< empty: it did not answer (the update goes on as before)

    /** True when it answered with less than lowBatteryMillivolts. */
    bool low() const noexcept { return millivolts && *millivolts < lowBatteryMillivolts; }

    /** The voltage as the warnings show it, "3.41 V". */
    std::string voltageText() const;
};

/** Reads the battery with "GetBattStatus" on device; a request without an answer gives a check
    without a voltage. Any thread but the message thread while the window is open. */
BatteryCheck checkBattery (device::AmplifierDevice& device);
} // namespace update
