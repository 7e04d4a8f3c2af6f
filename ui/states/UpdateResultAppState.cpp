#include "ui/states/UpdateResultAppState.h"

#include "ui/MainComponent.h"
#include "ui/WindowController.h"

namespace ui
{
void UpdateResultAppState::enter (WindowController& window)
{
    window.view().post ([&window, shown = result]
                {
                    // Nothing to update: let the amplifier leave update mode and run normally again.
                    if (shown.kind() == ResultKind::upToDate)
                        window.amplifier().leaveUpdateModeIfSafe();

                    window.view().showResultScreen (shown);
                });
}
} // namespace ui
