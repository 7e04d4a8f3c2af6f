#include "ui/states/UpdateResultAppState.h"

#include "ui/FailureDetails.h"
#include "ui/ResultScreens.h"
#include "ui/WebAddresses.h"
#include "ui/WindowController.h"
#include "ui/views/MessageScreenView.h"

namespace ui
{
void UpdateResultAppState::enter (WindowController& window)
{
    window.view().post ([&window, shown = result]
                        {
                            // Nothing to update: let the amplifier leave update mode and run normally again.
                            if (shown.kind() == ResultKind::upToDate)
                                window.amplifier().leaveUpdateModeIfSafe();

                            const auto screen = resultScreenFor (shown);

                            // A result screen leads on only by quitting or to web pages; a failure's
                            // also to its details and the log folder.
                            const auto extra = shown.kind() == ResultKind::failed ? MessageScreenView::ExtraButtons::support
                                                                                  : MessageScreenView::ExtraButtons::none;

                            window.view().show<MessageScreenView> ({ Picture::amplifier, screen.badge, false },
                                                                   [&screen, extra] (MessageScreenView& message)
                                                                   {
                                                                       message.showMessage (screen.title, screen.description, screen.buttonText, extra);
                                                                       message.setActionDescription (actionDescriptionFor (screen.role));
                                                                   });
                        });
}

void UpdateResultAppState::clicked (Control control, WindowController& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (control)
    {
        case Control::action:
            // What the button does follows the result's screen, never the button's text.
            switch (resultScreenFor (result).role)
            {
                case ActionRole::quit: window.quitApplication(); break;
                case ActionRole::openOrvik40UpdaterPage: window.openWebPage (ui::web::orvik40UpdaterPage); break;
                case ActionRole::openMiniUpdaterPage: window.openWebPage (ui::web::miniUpdaterPage); break;
                case ActionRole::connect:
                case ActionRole::none: break;
            }
            break;

        case Control::copyDetails:
            copyFailureDetails (result, window.getOfferedPlan(), window.runLogFile());
            window.view().showToast ("Details copied to the clipboard.", 2000);
            break;

        case Control::openLogFolder: window.openLogFolder(); break;

        default: AppState::clicked (control, window); break;
    }
}
} // namespace ui
