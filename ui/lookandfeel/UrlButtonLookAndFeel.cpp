/*
 * Paints a link button as a plain fill with a thin underline, and a focus ring sized from the text
 * rather than from the button.
 */
#include "ui/lookandfeel/UrlButtonLookAndFeel.h"

#include "ui/Fonts.h"

namespace ui
{
void UrlButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                 const juce::Colour& backgroundColour, bool, bool)
{
    g.fillAll (backgroundColour);

    g.setColour (juce::Colour (underlineColour));
    // A button 200 px wide gets a line of 200 - 76 = 124 px, starting at x = 38.
    g.fillRect (underlineInset, button.getHeight() - 1, button.getWidth() - 2 * underlineInset, 1);

    if (button.hasKeyboardFocus (false))
        drawFocusRing (g, focusRingArea (button), focusRingCornerSize);
}

juce::Rectangle<float> UrlButtonLookAndFeel::focusRingArea (juce::Button& button)
{
    const auto& font = ui::mediumFont(); // every text button's font (BaseButtonLookAndFeel)
    // Trimmed so that spaces around the label do not widen the ring.
    const auto width = font.getStringWidthFloat (button.getButtonText().trim()) + 2.0f * focusRingPadding;
    const auto height = font.getHeight() + 2.0f * focusRingPadding;
    // The intersection keeps the ring within the button when the padded text is larger than it.
    return button.getLocalBounds().toFloat().withSizeKeepingCentre (width, height).getIntersection (button.getLocalBounds().toFloat());
}
} // namespace ui
