#include "ui/ResultScreens.h"

#include "session/ResultCode.h"

namespace ui
{
namespace
{
// Goes with ActionRole::quit on both kinds of failure screen: the button only asks to quit, and
// trying again is left to the user.
const char* const exitAndTryAgain = "Exit & Try Again";

/** A failure's screen: the title of its row of session::resultCodeTable and the advice that fits
    its cause and whether the amplifier was changed (session::windowAdviceFor), with "Error Code:
    N" where the row has no title (and for a number that is none of ours). */
ResultScreen failureScreen (const ResultReport& result)
{
    const auto code = result.failureCode();
    ResultScreen screen { "Error Code: " + juce::String (code), session::genericWindowAdvice, exitAndTryAgain, BadgeKind::error,
                          ActionRole::quit };

    // Row 0's texts are the updated screen's, never a failure's.
    if (const auto* row = session::findResultCode (code); row != nullptr && row->code != session::ResultCode::ok)
    {
        if (row->windowTitle != nullptr)
            screen.title = row->windowTitle;

        screen.description = session::windowAdviceFor (code, result.failureCause(), result.amplifierChanged());
    }

    return screen;
}

/** A failure the Bluetooth module reported with its own code: told apart from ours by its title,
    whatever its number. */
ResultScreen moduleFailureScreen (int code)
{
    return { "Bluetooth Error Code: " + juce::String (code), session::moduleWindowAdvice, exitAndTryAgain, BadgeKind::error, ActionRole::quit };
}
} // namespace

juce::String actionDescriptionFor (ActionRole role)
{
    switch (role)
    {
        case ActionRole::connect: return "Looks for the Orvik GO on USB and connects to it.";
        case ActionRole::quit: return "Closes the updater.";
        case ActionRole::openOrvik40UpdaterPage: return "Opens the download page of the Orvik 40 Firmware Updater in your web browser.";
        case ActionRole::openMiniUpdaterPage: return "Opens the download page of the Orvik MINI Firmware Updater in your web browser.";
        case ActionRole::none: break;
    }

    return {};
}

ResultScreen initialScreen()
{
    // Aggregate initialisation goes by position, here and in the other screens: title,
    // description, button text, badge, role. Reordering the fields of ResultScreen means changing
    // each of these lists.
    return { "Connect to USB,\n then turn on the Orvik GO",
             "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.", "OK. Go Next",
             BadgeKind::none, ActionRole::connect };
}

ResultScreen resultScreenFor (const ResultReport& result)
{
    // An amplifier that is already current ends as an updated one does: it turns off by itself.
    const auto& updated = session::factsOf (session::ResultCode::ok);

    switch (result.kind())
    {
        case ResultKind::updated:
            return { updated.windowTitle, updated.windowAdvice, "Done", BadgeKind::ok, ActionRole::quit };

        case ResultKind::upToDate:
            return { "You're Up-to-Date", updated.windowAdvice, "Done", BadgeKind::ok, ActionRole::quit };

        case ResultKind::failed:
            return result.isModuleCode() ? moduleFailureScreen (result.failureCode()) : failureScreen (result);

        case ResultKind::wrongDevice:
            if (result.model() == 1)
                return { "Wrong Device", "This updater is for Orvik GO only, \nplease download the Orvik 40 Firmware Updater", " Download ",
                         BadgeKind::error, ActionRole::openOrvik40UpdaterPage };

            return { "Wrong Device", "This updater is for Orvik GO only, \nplease download the Orvik MINI Firmware Updater.", "Download",
                     BadgeKind::error, ActionRole::openMiniUpdaterPage };
    }

    return failureScreen (result);
}
} // namespace ui
