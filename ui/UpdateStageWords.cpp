/*
 * Turns an update stage or a remaining time in seconds into English display text, without keeping
 * any state, and returns an empty string when there is nothing to say.
 */
#include "ui/UpdateStageWords.h"

#include <cmath>

namespace ui
{
juce::String UpdateStageWords::stage (update::UpdateProgress::Stage stage)
{
    using Stage = update::UpdateProgress::Stage;

    switch (stage)
    {
        case Stage::preparing: return "Getting the amplifier ready";
        case Stage::updatingBluetooth: return "Updating the Bluetooth module";
        case Stage::restarting: return "Restarting the amplifier";
        case Stage::writingFirmware: return "Writing the firmware";
        case Stage::checkingFirmware: return "Checking the new firmware";
    }

    return {};
}

juce::String UpdateStageWords::timeLeft (std::optional<double> seconds)
{
    // NaN and infinity count as no estimate, because lround has no defined result for them.
    if (! seconds || ! std::isfinite (*seconds))
        return {};

    if (*seconds < 60.0)
        return "Less than a minute left";

    // Halves round up here: 89 s gives 1 minute, 90 s gives 2.
    const auto minutes = static_cast<juce::int64> (std::lround (*seconds / 60.0));
    return minutes == 1 ? juce::String ("About 1 minute left") : "About " + juce::String (minutes) + " minutes left";
}
} // namespace ui
