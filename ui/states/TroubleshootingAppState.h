#pragma once

#include "ui/states/AppState.h"

namespace ui
{
/** The troubleshooting page with the updater's name and version, its tips, "Go Back & Retry",
    "Reinstall in Troubleshooting Mode" and "Open Log Folder". It starts no task. */
class TroubleshootingAppState : public AppState
{
public:
    void enter (WindowController& window) override;
    void clicked (Control control, WindowController& window) override;

    /** The page's buttons, for every state that shows the page: "Go Back & Retry" returns
        to the initial screen, "Reinstall in Troubleshooting Mode" connects from the page, "Open
        Log Folder" opens the log folder (WindowController::openLogFolder). Returns false for
        any other control. */
    static bool clickedOnPage (Control control, WindowController& window);
};
} // namespace ui
