#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small helpers that give the views' labels and buttons their text, font and colours. */
namespace ui::style
{
/** A read-only label with its text (set without notification), font, text colour and placement. */
inline void setUpLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                        juce::uint32 colour, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
}

/** A text button with its text, fill (button colour) and text colour while not toggled on. */
inline void setUpButton (juce::TextButton& button, const juce::String& text, juce::uint32 fill, juce::uint32 textColour)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (fill));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
}

/** The text colours that were too faint: each is the nearest grey with a contrast of at least
    4.5:1 (WCAG 2) against the lightest background it is drawn on. */
inline constexpr juce::uint32 adviceTextColour = 0xff8d8d8d; ///< descriptions, advice and row names
inline constexpr juce::uint32 hintTextColour = 0xff828282;   ///< the progress screen's hint

/** Buttons that lead somewhere show the pointing hand. */
inline void showHandCursor (juce::Component& component)
{
    component.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace ui::style
