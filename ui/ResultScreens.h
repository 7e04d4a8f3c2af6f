#pragma once

#include "ui/states/ResultKind.h"

#include <juce_core/juce_core.h>

namespace ui
{
/** What the message screen shows (the initial screen and the result screens) and what its
    action button does. */
struct ResultScreen
{
    juce::String title;
    juce::String description;   ///< the advice
    juce::String buttonText;
    BadgeKind badge = BadgeKind::none;
    ActionRole role = ActionRole::none;
};

/** The result screen for a result. A code's title comes from session::resultCodeTable, its advice
    from session::windowAdviceFor (by the code, its cause and whether the amplifier was changed);
    a code without them reads "Error Code: N" with the generic advice. A Bluetooth module's own code
    reads "Bluetooth Error Code: N" with advice about the module, never the advice of our code
    with the same number. */
ResultScreen resultScreenFor (const ResultReport& result);

/** What the action button of this role does, for a screen reader (empty for none). */
juce::String actionDescriptionFor (ActionRole role);

/** The initial screen: "Connect to USB, then turn on the Orvik GO" with "OK. Go Next". */
ResultScreen initialScreen();

/** The action button's text while an amplifier is looked for and identified. */
inline constexpr const char* connectingButtonText = "Connecting...";
} // namespace ui
