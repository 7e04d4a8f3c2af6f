#include "ui/states/TroubleshootingAppState.h"

#include "ui/WindowController.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/views/TroubleshootingPageView.h"
#include "update/UpdaterVersion.h"

namespace ui
{
void TroubleshootingAppState::enter (WindowController& window)
{
    window.view().post ([&screens = window.view()]
                        {
                            screens.show<TroubleshootingPageView> ({}, [] (TroubleshootingPageView& page)
                                                                   { page.showUpdaterVersion (update::updaterNameAndVersion()); });
                        });
}

void TroubleshootingAppState::clicked (Control control, WindowController& window)
{
    if (! clickedOnPage (control, window))
        AppState::clicked (control, window);
}

bool TroubleshootingAppState::clickedOnPage (Control control, WindowController& window)
{
    switch (control)
    {
        case Control::goBack: window.requestState (std::make_unique<InitialAppState>()); return true;
        case Control::reinstall: window.requestState (std::make_unique<ConnectingAppState> (true)); return true;
        case Control::openLogFolder: window.openLogFolder(); return true;
        default: return false;
    }
}
} // namespace ui
