/*
 * Paints a capsule button whose fill is darkened according to the mouse state, then adds the focus
 * ring on top.
 */
#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"

namespace ui
{
namespace
{
juce::uint8 darkenChannel (juce::uint8 value)
{
    // 1 / 1.4 in single precision; the product is truncated, not rounded.
    constexpr float factor = 0.71428573f;
    return static_cast<juce::uint8> (static_cast<float> (value) * factor);
}

// Alpha is passed through unscaled, so darkening never changes how transparent the fill is.
juce::Colour darkenOnce (juce::Colour colour)
{
    return juce::Colour (darkenChannel (colour.getRed()), darkenChannel (colour.getGreen()),
                         darkenChannel (colour.getBlue()), colour.getAlpha());
}
} // namespace

juce::Colour connectButtonFill (juce::Colour background, bool isMouseOver, bool isButtonDown)
{
    // Tested before the mouse-over case, since a pressed button is usually under the mouse too.
    // Each pass truncates: 100 becomes 71, then 50, whereas a single division by 1.96 would give
    // 51.
    if (isButtonDown)
        return darkenOnce (darkenOnce (background));

    if (isMouseOver)
        return darkenOnce (background);

    return background;
}

void ConnectButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                     const juce::Colour& backgroundColour,
                                                     bool isMouseOverButton, bool isButtonDown)
{
    const auto height = static_cast<float> (button.getHeight());

    g.setColour (connectButtonFill (backgroundColour, isMouseOverButton, isButtonDown));
    // A radius of half the height makes the ends full semicircles; the focus ring takes the same
    // radius to follow them.
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (button.getWidth()), height, 0.5f * height);

    if (button.hasKeyboardFocus (false))
        drawFocusRing (g, button.getLocalBounds().toFloat(), 0.5f * height);
}
} // namespace ui
