/*
 * Gives states a fallback for clicks: the two web page controls open through the controller's URL
 * launcher, and other controls do nothing.
 */
#include "ui/states/AppState.h"

#include "ui/WebAddresses.h"
#include "ui/WindowController.h"

namespace ui
{
void AppState::clicked (Control control, WindowController& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (control == Control::productPage)
        window.openWebPage (ui::web::productPage);
    else if (control == Control::helpCenter)
        window.openWebPage (ui::web::supportRequestForm);
}
} // namespace ui
