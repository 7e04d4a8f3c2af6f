#pragma once

#include "ui/states/AppState.h"

namespace ui
{
/** The "Additional Software Required" page, which offers to install Python before the
    firmware update on platforms whose updater needs it ("Proceed" installs it, "Cancel" ends on
    its code). This build never enters it. It starts no task. */
class PythonOfferAppState : public AppState
{
public:
    void enter (WindowController& window) override;
    void clicked (Control control, WindowController& window) override;
};
} // namespace ui
