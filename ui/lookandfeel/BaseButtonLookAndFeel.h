#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** Base of the window's button styles: every text button writes its text in Roboto Medium 14;
    JUCE's stock drawing does the rest. */
class BaseButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    BaseButtonLookAndFeel() = default;

    /** Always the medium font, whatever the button and its height. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};
} // namespace ui
