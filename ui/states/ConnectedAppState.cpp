#include "ui/states/ConnectedAppState.h"

#include "ui/IdentificationToScreen.h"
#include "ui/MainComponent.h"
#include "ui/states/StateCompletion.h"

void ConnectedAppState::enter (MainComponent& owner)
{
    owner.markUpdateFlowStart();

    // Posted rather than run here: the identification may replace this very state. It is bound
    // to this state, so a click that left it first ("Go Back & Retry" on the troubleshooting
    // page, which stays shown while connecting from it) is not followed by a late identification
    // of a device that has been let go.
    StateCompletion (owner).post ([] (MainComponent& component) { showIdentification (component); });
}
