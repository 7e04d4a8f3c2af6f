#pragma once

#include "ui/states/ResultKind.h"

#include <juce_core/juce_core.h>

/** What a result screen shows and what its action button does. */
struct ResultScreen
{
    juce::String title;
    juce::String description;   ///< the advice
    juce::String buttonText;
    BadgeKind badge = BadgeKind::none;
    ActionRole role = ActionRole::none;
};

/** The result screen for kind and code (the failure code for Failed, the model for
    WrongDevice). Failure codes with their own advice are listed in one table; every other code
    reads "Error Code: N" with the generic advice. */
ResultScreen resultScreenFor (ResultKind kind, int code);
