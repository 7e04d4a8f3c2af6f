#pragma once

#include "ui/states/AppState.h"
#include "ui/states/ResultKind.h"

/** The end of the road: shows the result of an update, a wrong model or a failure. From here the
    only ways on are quitting and the browser links. */
class UpdateResultAppState : public AppState
{
public:
    /** @param resultKind what is reported
        @param resultCode the failure code (Failed), the model (WrongDevice), else 0 */
    UpdateResultAppState (ResultKind resultKind, int resultCode) : kind (resultKind), code (resultCode) {}

    void enter (MainComponent& owner) override;

    const ResultKind kind;
    const int code;
};
