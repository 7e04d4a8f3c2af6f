/*
 * Entering this state posts a single call that makes the view show its troubleshooting page.
 */
#include "ui/states/TroubleshootingAppState.h"

#include "ui/MainComponent.h"
#include "ui/WindowController.h"

namespace ui
{
void TroubleshootingAppState::enter (WindowController& window)
{
    window.view().post ([&view = window.view()] { view.showTroubleshootingScreen(); });
}
} // namespace ui
