#pragma once

#include "ui/lookandfeel/BaseButtonLookAndFeel.h"

namespace ui
{
/** The fill of a capsule button: the background colour, darkened once (each of red, green and
    blue times 1/1.4, truncated) under the mouse and twice while pressed. Alpha is kept. */
juce::Colour connectButtonFill (juce::Colour background, bool isMouseOver, bool isButtonDown);

/** Solid capsule buttons ("OK. Go Next", "Update Firmware", "Cancel", ...). A disabled button
    keeps its fill; only JUCE dims its text. The button with the keyboard focus shows the focus
    ring along the inside of its capsule. */
class ConnectButtonLookAndFeel : public BaseButtonLookAndFeel
{
public:
    ConnectButtonLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
};
} // namespace ui
