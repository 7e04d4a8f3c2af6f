/*
 * Default click handling shared by the window's states: each control either opens a page, quits,
 * or builds the next state and hands it to the window. Since the window may destroy the current
 * state while taking the new one, the code touches no member after a request.
 */
#include "ui/states/AppState.h"

#include "session/OperationResult.h"
#include "ui/MainComponent.h"
#include "ui/WindowController.h"
#include "ui/WebAddresses.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/PythonInstallingAppState.h"
#include "ui/states/TroubleshootingAppState.h"
#include "ui/states/UpdateResultAppState.h"

namespace ui
{
void AppState::clicked (Control control, WindowController& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (control)
    {
        case Control::action:
            // The action button's meaning follows the screen that set its role, never its text.
            switch (window.view().getActionRole())
            {
                // False marks a normal attempt: it shows the connecting screen, and a failed scan
                // returns to the initial screen.
                case ActionRole::connect: window.requestState (std::make_unique<ConnectingAppState> (false)); break;
                case ActionRole::quit: window.quitApplication(); break;
                case ActionRole::openOrvik40UpdaterPage: window.openWebPage (ui::web::orvik40UpdaterPage); break;
                case ActionRole::openMiniUpdaterPage: window.openWebPage (ui::web::miniUpdaterPage); break;
                case ActionRole::none: break;
            }
            break;

        case Control::productPage: window.openWebPage (ui::web::productPage); break;
        case Control::helpCenter: window.openWebPage (ui::web::supportRequestForm); break;
        case Control::troubleshooting: window.requestState (std::make_unique<TroubleshootingAppState>()); break;
        // The plan is fetched at the click and copied into the new state, so the run keeps its
        // own.
        case Control::updateFirmware: window.requestState (std::make_unique<FirmwareUpdatingAppState> (window.getOfferedPlan())); break;

        case Control::cancelUpdate:
            // Must come before the request: entering the initial state lets go of the amplifier.
            window.amplifier().leaveUpdateModeIfSafe();
            window.requestState (std::make_unique<InitialAppState>());
            break;

        case Control::goBack: window.requestState (std::make_unique<InitialAppState>()); break;
        // True keeps the troubleshooting page up during the scan and returns there if no amplifier
        // is found.
        case Control::reinstall: window.requestState (std::make_unique<ConnectingAppState> (true)); break;

        // This build never shows the Python page; a platform that needs the step does.
        case Control::proceedPython: window.requestState (std::make_unique<PythonInstallingAppState>()); break;

        case Control::cancelPython:
            // Cancelling counts as a failure here: the result screen gets the number of
            // pythonCancelled.
            window.requestState (std::make_unique<UpdateResultAppState> (ResultReport::failure (session::codeNumber (session::ResultCode::pythonCancelled))));
            break;
    }
}
} // namespace ui
