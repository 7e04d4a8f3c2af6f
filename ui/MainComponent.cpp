#include "ui/MainComponent.h"

MainComponent::MainComponent()
{
    setSize (375, 667);
}
