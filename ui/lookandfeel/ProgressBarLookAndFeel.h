#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The slanted stripes of the progress bar, as one path of closed quadrilaterals.

    The period is twice the bar's height; each stripe is half a period wide and leans like a
    forward slash. The stripes move one pixel to the left every 15 ms of millisecondCounter and
    continue until one period past progress × width. Empty for a bar without height. */
juce::Path progressBarStripes (int width, int height, double progress, juce::uint32 millisecondCounter);

/** The progress bar: a capsule track in the background colour with foreground stripes moving
    over it, and the percentage text on top. */
class ProgressBarLookAndFeel : public juce::LookAndFeel_V2
{
public:
    ProgressBarLookAndFeel() = default;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;
};
} // namespace ui
