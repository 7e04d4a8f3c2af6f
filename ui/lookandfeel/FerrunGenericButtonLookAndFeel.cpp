/*
 * Answers JUCE's font request with the shared medium font, whatever the button.
 */
#include "ui/lookandfeel/FerrunGenericButtonLookAndFeel.h"

#include "ui/Fonts.h"

namespace lookandfeel
{
juce::Font FerrunGenericButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ui::mediumFont();
}
} // namespace lookandfeel
