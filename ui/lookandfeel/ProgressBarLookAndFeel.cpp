/*
 * Draws a progress bar as a rounded track with slanted stripes that drift left as time passes. The
 * stripe path depends only on size, progress and a millisecond count, so equal inputs give equal
 * shapes; the drawing method supplies the clock and the colours.
 */
#include "ui/lookandfeel/ProgressBarLookAndFeel.h"

namespace ui
{
juce::Path progressBarStripes (int width, int height, double progress, juce::uint32 millisecondCounter)
{
    juce::Path stripes;
    const int period = 2 * height;

    // A bar without height has no stripes (and the phase below would divide by zero).
    if (period <= 0)
        return stripes;

    // Grows by one pixel every 15 ms and wraps after a period: at height 20 the period is 40, so
    // the pattern repeats every 600 ms.
    const auto phase = static_cast<int> ((millisecondCounter / 15u) % static_cast<juce::uint32> (period));
    const float end = static_cast<float> (progress) * static_cast<float> (width) + static_cast<float> (period);
    const float halfPeriod = static_cast<float> (period) / 2.0f;
    const auto bottom = static_cast<float> (height);

    // At width 200, height 20 and progress 0.5 the end is 140, so with phase 0 the stripes start
    // at 0, 40, 80 and 120.
    for (int x = -phase; static_cast<float> (x) < end; x += period)
    {
        const auto left = static_cast<float> (x);
        stripes.startNewSubPath (left, 0.0f);
        stripes.lineTo (left + halfPeriod, 0.0f);
        stripes.lineTo (left, bottom);
        stripes.lineTo (left - halfPeriod, bottom);
        stripes.closeSubPath();
    }

    return stripes;
}

void ProgressBarLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                              double progress, const juce::String& textToShow)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    const auto h = static_cast<float> (height);

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), h, 0.5f * h);

    // The stripes are not clipped to the track or to the progress: they always run a little ahead.
    g.setColour (foreground);
    g.fillPath (progressBarStripes (width, height, progress, juce::Time::getMillisecondCounter()));

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont (0.6f * h);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
} // namespace ui
