#include "ui/states/PythonOfferAppState.h"

#include "session/OperationResult.h"
#include "ui/WindowController.h"
#include "ui/states/PythonInstallingAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "ui/views/PythonInstallInfoView.h"

namespace ui
{
void PythonOfferAppState::enter (WindowController& window)
{
    window.view().post ([&screens = window.view()] { screens.show<PythonInstallInfoView> ({}); });
}

void PythonOfferAppState::clicked (Control control, WindowController& window)
{
    switch (control)
    {
        case Control::proceedPython: window.requestState (std::make_unique<PythonInstallingAppState>()); break;

        case Control::cancelPython:
            window.requestState (std::make_unique<UpdateResultAppState> (ResultReport::failure (session::codeNumber (session::ResultCode::pythonCancelled))));
            break;

        default: AppState::clicked (control, window); break;
    }
}
} // namespace ui
