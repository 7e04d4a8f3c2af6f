/*
 * Overrides JUCE's font hook so that button height never scales the text.
 */
#include "ui/lookandfeel/BaseButtonLookAndFeel.h"

#include "ui/Fonts.h"

namespace ui
{
juce::Font BaseButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ui::mediumFont();
}
} // namespace ui
