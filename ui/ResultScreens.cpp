#include "ui/ResultScreens.h"

#include "session/OperationResult.h"

namespace ui
{
namespace
{
const char* const descriptionAfterUpdate = "Orvik GO turns off automatically when\n everything is done.";
const char* const exitAndTryAgain = "Exit & Try Again";

const char* const genericAdvice = "Something went wrong during the update process, please disconnect the USB cable, then long press the power "
                                  "button for 10s to force shut down Orvik GO. Then reboot the Orvik GO and updater to try again.";
const char* const bluetoothModuleAdvice =
    "The Bluetooth module of the Orvik GO reported this error.\n Please disconnect the USB cable, long press the power button\n "
    "for 10s, then reboot the Orvik GO and updater to try again.";
const char* const pythonNotCompleted =
    "Python installation can not be completed, please try again.\n The installation of Orvik Firmware will be aborted.";

/** A failure with texts of its own; a null title reads "Error Code: N". */
struct FailureTexts
{
    session::ResultCode code;
    const char* title;
    const char* description;
};

// After 13, 16 and 19 to 21 the advice is to run the updater again: the next run finds the MCU
// still due (an amplifier left in update mode is never up to date) and writes the whole image.
const FailureTexts failureTable[] = {
    { session::ResultCode::identificationFailed, nullptr,
      "The Orvik GO could not be identified; nothing was changed.\n Check the USB cable, turn the Orvik GO on and try again." },
    { session::ResultCode::imageUnusable, nullptr,
      "The firmware inside this updater is damaged; the Orvik GO\n was not changed. Please download the updater again\n or contact our support team." },
    { session::ResultCode::versionsNotComparable, nullptr,
      "The updater cannot read its Bluetooth firmware file\n (ble_firmware.fw); nothing was changed. Please install\n the updater again and start it from its own folder." },
    { session::ResultCode::deviceNotBack, nullptr,
      "The Orvik GO did not come back in update mode.\n Keep the Orvik GO connected and run the updater again\n to complete the update." },
    { session::ResultCode::flashWriteFailed, nullptr,
      "The new firmware could not be written completely.\n Keep the Orvik GO connected and run the updater again\n to complete the update." },
    { session::ResultCode::wrongAmplifier, nullptr,
      "Another device answered in place of the Orvik GO.\n Disconnect other MIDI devices and try again." },
    { session::ResultCode::amplifierNotBack, nullptr,
      "The Orvik GO did not come back during the update.\n Keep the Orvik GO connected and run the updater again\n to complete the update." },
    { session::ResultCode::imageNotStarted, nullptr,
      "The Orvik GO did not start its new firmware.\n Keep the Orvik GO connected and run the updater again\n to complete the update." },
    { session::ResultCode::versionNotInstalled, nullptr,
      "The Orvik GO does not report the new firmware version.\n Keep the Orvik GO connected and run the updater again\n to complete the update." },
    { session::ResultCode::pythonNoAmplifier, nullptr, "Orvik Firmware installation timeout, please try again.\n" },
    { session::ResultCode::pythonInstallFailed, nullptr, pythonNotCompleted },
    { session::ResultCode::pythonInstallerNotStarted, nullptr, pythonNotCompleted },
    { session::ResultCode::pythonInstallTimeout, nullptr,
      "Python installation timeout, please try again.\n The installation of Orvik Firmware will be aborted." },
    { session::ResultCode::pythonCancelled, nullptr, "The installation was cancelled by user.\n" },
    { session::ResultCode::anotherUpdaterRunning, "Updater Already Open",
      "Another Orvik GO Updater is already using\n the Orvik GO. Close it, then open\n this updater again." },
    { session::ResultCode::bluetoothIncomplete, "Bluetooth Firmware\nUpdate Incomplete",
      "Please reopen the updater and\n follow the process again to complete Bluetooth updating.\n"
      "If you still see this message, please visit our help center and\n contact our support team for detailed instructions." },
};

ResultScreen failureScreen (int code)
{
    ResultScreen screen { "Error Code: " + juce::String (code), genericAdvice, exitAndTryAgain, BadgeKind::error, ActionRole::quit };

    for (const auto& each : failureTable)
    {
        if (session::codeNumber (each.code) == code)
        {
            if (each.title != nullptr)
                screen.title = each.title;

            screen.description = each.description;
        }
    }

    return screen;
}

/** A failure the Bluetooth module reported with its own code: told apart from ours by its title,
    whatever its number. */
ResultScreen moduleFailureScreen (int code)
{
    return { "Bluetooth Error Code: " + juce::String (code), bluetoothModuleAdvice, exitAndTryAgain, BadgeKind::error, ActionRole::quit };
}
} // namespace

ResultScreen initialScreen()
{
    return { "Connect to USB,\n then turn on the Orvik GO",
             "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.", "OK. Go Next",
             BadgeKind::none, ActionRole::connect };
}

ResultScreen resultScreenFor (const ResultReport& result)
{
    switch (result.kind())
    {
        case ResultKind::updated:
            return { "Firmware Updated", descriptionAfterUpdate, "Done", BadgeKind::ok, ActionRole::quit };

        case ResultKind::upToDate:
            return { "You're Up-to-Date", descriptionAfterUpdate, "Done", BadgeKind::ok, ActionRole::quit };

        case ResultKind::failed:
            return result.isModuleCode() ? moduleFailureScreen (result.failureCode()) : failureScreen (result.failureCode());

        case ResultKind::wrongDevice:
            if (result.model() == 1)
                return { "Wrong Device", "This updater is for Orvik GO only, \nplease download the Orvik 40 Firmware Updater", " Download ",
                         BadgeKind::error, ActionRole::openOrvik40UpdaterPage };

            return { "Wrong Device", "This updater is for Orvik GO only, \nplease download the Orvik MINI Firmware Updater.", "Download",
                     BadgeKind::error, ActionRole::openMiniUpdaterPage };
    }

    return failureScreen (result.failureCode());
}
} // namespace ui
