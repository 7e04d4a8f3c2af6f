#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** A juce::ProgressBar that always draws the value it watches.

    The stock bar draws its own copy of the value, which creeps towards the watched one a little
    on every 30 ms tick, so right after a jump the fill can lag far behind a percentage written
    next to the bar. This bar hands the watched value itself (and its percentage) to the
    look-and-feel, so the fill and any label written from the same value agree in every frame.
    The owner calls repaint() when it changes the value, in the same call that updates its label. */
class ExactProgressBar : public juce::ProgressBar
{
public:
    explicit ExactProgressBar (double& valueToWatch);

    /** The percentage text the bar shows for a fraction: rounded half away from zero, then "%";
        empty outside 0 to 1 (the look-and-feel then has nothing to write). */
    static juce::String percentageText (double fraction);

protected:
    void paint (juce::Graphics&) override;

private:
    const double& watchedValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExactProgressBar)
};
} // namespace ui
