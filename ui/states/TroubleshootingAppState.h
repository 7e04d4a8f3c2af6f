#pragma once

#include "ui/states/AppState.h"

namespace ui
{
/** The troubleshooting page with its tips, "Go Back & Retry" and "Reinstall in Troubleshooting
    Mode". It starts no task. */
class TroubleshootingAppState : public AppState
{
public:
    void enter (WindowController& window) override;
    void clicked (Control control, WindowController& window) override;

    /** The page's two buttons, for every state that shows the page: "Go Back & Retry" returns
        to the initial screen, "Reinstall in Troubleshooting Mode" connects from the page.
        Returns false for any other control. */
    static bool clickedOnPage (Control control, WindowController& window);
};
} // namespace ui
