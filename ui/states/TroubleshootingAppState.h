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
};
} // namespace ui
