#include "ui/views/ScreenView.h"

namespace ui
{
ScreenView::ScreenView (const juce::String& id, Placement where) : placement (where)
{
    setComponentID (id);
}

void ScreenView::reportClicks (juce::Button& button, Control control)
{
    button.onClick = [this, control]
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (controlListener != nullptr)
            controlListener->clicked (control);
    };
}
} // namespace ui
