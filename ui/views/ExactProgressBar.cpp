#include "ui/views/ExactProgressBar.h"

#include <cmath>

namespace ui
{
ExactProgressBar::ExactProgressBar (double& valueToWatch)
    : juce::ProgressBar (valueToWatch),
      watchedValue (valueToWatch)
{
}

juce::String ExactProgressBar::percentageText (double fraction)
{
    if (! (fraction >= 0.0 && fraction <= 1.0))
        return {};

    // The same rounding as the progress screen's status line: 0.005 shows as 1%.
    return juce::String (static_cast<juce::int64> (std::lround (fraction * 100.0))) + "%";
}

void ExactProgressBar::paint (juce::Graphics& g)
{
    const double value = watchedValue;
    getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), value, percentageText (value));
}
} // namespace ui
