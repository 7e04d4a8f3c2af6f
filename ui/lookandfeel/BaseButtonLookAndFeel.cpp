/*
 * Supplies the shared button font and a two-tone focus ring drawn as two nested outlines.
 */
#include "ui/lookandfeel/BaseButtonLookAndFeel.h"

#include "ui/Fonts.h"

namespace ui
{
juce::Font BaseButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ui::mediumFont();
}

void BaseButtonLookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // A stroke is centred on its path, so insetting by half its width (1 px of 2) keeps it inside
    // area.
    const auto outer = area.reduced (0.5f * focusRingWidth);
    g.setColour (juce::Colour (focusRingColour));
    g.drawRoundedRectangle (outer, juce::jmax (0.0f, cornerSize - 0.5f * focusRingWidth), focusRingWidth);

    // 2 + 0.5 = 2.5 px in, so the inner line covers 2 to 3 px and touches the outer one.
    const auto insetToInner = focusRingWidth + 0.5f * focusRingInnerWidth;
    g.setColour (juce::Colour (focusRingInnerColour));
    g.drawRoundedRectangle (area.reduced (insetToInner), juce::jmax (0.0f, cornerSize - insetToInner), focusRingInnerWidth);
}
} // namespace ui
