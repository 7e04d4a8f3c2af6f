#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** Base of the window's button styles: every text button writes its text in Roboto Medium 14;
    JUCE's stock drawing does the rest. The styles draw the ring of the focused button with
    drawFocusRing. */
class BaseButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    BaseButtonLookAndFeel() = default;

    /** Always the medium font, whatever the button and its height. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** The focus ring: a white line of focusRingWidth along the inside of area's rounded edge,
        and a black line of focusRingInnerWidth inside that, so that it shows on dark and on
        light fills alike. */
    static void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

    static constexpr juce::uint32 focusRingColour = 0xffffffff;
    static constexpr juce::uint32 focusRingInnerColour = 0xff000000;
    static constexpr float focusRingWidth = 2.0f;
    static constexpr float focusRingInnerWidth = 1.0f;
};
} // namespace ui
