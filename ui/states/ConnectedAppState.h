#pragma once

#include "ui/states/AppState.h"

/** An amplifier is connected: identifies it on the message thread, then shows the connected
    screen or a result screen. */
class ConnectedAppState : public AppState
{
public:
    void enter (MainComponent& owner) override;
};
