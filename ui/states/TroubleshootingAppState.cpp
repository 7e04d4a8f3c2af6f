#include "ui/states/TroubleshootingAppState.h"

#include "ui/MainComponent.h"

void TroubleshootingAppState::enter (MainComponent& owner)
{
    owner.post ([&owner] { owner.showTroubleshootingScreen(); });
}
