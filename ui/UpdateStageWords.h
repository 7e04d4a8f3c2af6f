#pragma once

#include "update/UpdateProgress.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace ui
{
/** The progress screen's words for what the update run is doing and how long it still needs. */
class UpdateStageWords
{
public:
    /** E.g. "Writing the firmware", "Restarting the amplifier". */
    static juce::String stage (update::UpdateProgress::Stage stage);

    /** "Less than a minute left" below 60 s, else "About N minutes left" (N rounded, "About 1
        minute left"); empty without an estimate. */
    static juce::String timeLeft (std::optional<double> seconds);
};
} // namespace ui
