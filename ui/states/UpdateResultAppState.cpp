#include "ui/states/UpdateResultAppState.h"

#include "ui/MainComponent.h"

void UpdateResultAppState::enter (MainComponent& owner)
{
    owner.post ([&owner, resultKind = kind, resultCode = code] { owner.showResultScreen (resultKind, resultCode); });
}
