#include "ui/states/AppState.h"

#include "session/OperationResult.h"
#include "ui/MainComponent.h"
#include "ui/WebAddresses.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/PythonInstallingAppState.h"
#include "ui/states/TroubleshootingAppState.h"
#include "ui/states/UpdateResultAppState.h"

namespace ui
{
void AppState::clicked (Control control, MainComponent& owner)
{
    switch (control)
    {
        case Control::action:
            // The action button's meaning follows the screen that set its role, never its text.
            switch (owner.getActionRole())
            {
                case ActionRole::connect: owner.requestState (std::make_unique<ConnectingAppState> (false)); break;
                case ActionRole::quit: owner.quitApplication(); break;
                case ActionRole::openOrvik40UpdaterPage: owner.openWebPage (ui::web::orvik40UpdaterPage); break;
                case ActionRole::openMiniUpdaterPage: owner.openWebPage (ui::web::miniUpdaterPage); break;
                case ActionRole::none: break;
            }
            break;

        case Control::productPage: owner.openWebPage (ui::web::productPage); break;
        case Control::helpCenter: owner.openWebPage (ui::web::supportRequestForm); break;
        case Control::troubleshooting: owner.requestState (std::make_unique<TroubleshootingAppState>()); break;
        case Control::updateFirmware: owner.requestState (std::make_unique<FirmwareUpdatingAppState> (owner.getOfferedPlan())); break;

        case Control::cancelUpdate:
            owner.amplifier().leaveUpdateModeIfSafe();
            owner.requestState (std::make_unique<InitialAppState>());
            break;

        case Control::goBack: owner.requestState (std::make_unique<InitialAppState>()); break;
        case Control::reinstall: owner.requestState (std::make_unique<ConnectingAppState> (true)); break;

        // This build never shows the Python page; a platform that needs the step does.
        case Control::proceedPython: owner.requestState (std::make_unique<PythonInstallingAppState>()); break;

        case Control::cancelPython:
            owner.requestState (std::make_unique<UpdateResultAppState> (ResultReport::failure (session::codeNumber (session::ResultCode::pythonCancelled))));
            break;
    }
}
} // namespace ui
