#pragma once

#include "ui/lookandfeel/BaseButtonLookAndFeel.h"

namespace ui
{
/** Link buttons: their (normally transparent) fill and a faint underline on the last pixel row
    that stops 38 pixels short of either side. Mouse over and pressing change nothing. The link
    with the keyboard focus shows the focus ring around its text (focusRingArea). */
class UrlButtonLookAndFeel : public BaseButtonLookAndFeel
{
public:
    UrlButtonLookAndFeel() = default;

    /** Colour of the underline: a half-transparent dark grey. */
    static constexpr juce::uint32 underlineColour = 0x80424242;

    /** Distance between the underline's ends and the button's sides. */
    static constexpr int underlineInset = 38;

    /** Space between the link's text and its focus ring; the ring's corner size. */
    static constexpr float focusRingPadding = 8.0f;
    static constexpr float focusRingCornerSize = 6.0f;

    /** Where a focused link's ring goes: around its text, centred, inside the button. */
    static juce::Rectangle<float> focusRingArea (juce::Button& button);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
};
} // namespace ui
