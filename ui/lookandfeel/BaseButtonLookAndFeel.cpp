#include "ui/lookandfeel/BaseButtonLookAndFeel.h"

#include "ui/Fonts.h"

namespace lookandfeel
{
juce::Font BaseButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ui::mediumFont();
}
} // namespace lookandfeel
