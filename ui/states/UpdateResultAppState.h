#pragma once

#include "ui/states/AppState.h"
#include "ui/states/ResultKind.h"

namespace ui
{
/** The end of the road: shows the result of an update, a wrong model or a failure. From here the
    only ways on are quitting and the browser links (what the action button does follows the
    result's screen); a failure screen also copies its details for support and opens the log
    folder. When there was nothing to update, the amplifier is told to leave update mode and run
    normally again (unless it may hold half an image). */
class UpdateResultAppState : public AppState
{
public:
    explicit UpdateResultAppState (const ResultReport& resultToShow) : result (resultToShow) {}

    void enter (WindowController& window) override;
    void clicked (Control control, WindowController& window) override;

    const ResultReport result;
};
} // namespace ui
