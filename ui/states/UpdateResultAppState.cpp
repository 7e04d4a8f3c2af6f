#include "ui/states/UpdateResultAppState.h"

#include "ui/MainComponent.h"

namespace ui
{
void UpdateResultAppState::enter (MainComponent& owner)
{
    owner.post ([&owner, shown = result]
                {
                    // Nothing to update: let the amplifier leave update mode and run normally again.
                    if (shown.kind() == ResultKind::upToDate)
                        owner.amplifier().leaveUpdateModeIfSafe();

                    owner.showResultScreen (shown);
                });
}
} // namespace ui
