#pragma once

#include "ui/lookandfeel/BaseButtonLookAndFeel.h"

namespace ui
{
/** Link buttons: their (normally transparent) fill and a faint underline on the last pixel row
    that stops 38 pixels short of either side. Mouse over and pressing change nothing. */
class UrlButtonLookAndFeel : public BaseButtonLookAndFeel
{
public:
    UrlButtonLookAndFeel() = default;

    /** Colour of the underline: a half-transparent dark grey. */
    static constexpr juce::uint32 underlineColour = 0x80424242;

    /** Distance between the underline's ends and the button's sides. */
    static constexpr int underlineInset = 38;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
};
} // namespace ui
