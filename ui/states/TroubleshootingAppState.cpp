#include "ui/states/TroubleshootingAppState.h"

#include "ui/MainComponent.h"

namespace ui
{
void TroubleshootingAppState::enter (MainComponent& owner)
{
    owner.post ([&owner] { owner.showTroubleshootingScreen(); });
}
} // namespace ui
