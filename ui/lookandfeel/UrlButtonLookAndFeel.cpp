/*
 * Paints a link button's fill first, then its underline on top.
 */
#include "ui/lookandfeel/UrlButtonLookAndFeel.h"

namespace ui
{
void UrlButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                 const juce::Colour& backgroundColour, bool, bool)
{
    g.fillAll (backgroundColour);

    g.setColour (juce::Colour (underlineColour));
    g.fillRect (underlineInset, button.getHeight() - 1, button.getWidth() - 2 * underlineInset, 1);
}
} // namespace ui
