#pragma once

#include "session/FailureCause.h"

#include <cstddef>
#include <cstdint>

namespace session
{
/** Every result code a user can meet: shown on the result screen as "Error Code: N" and printed
    by the console operations. The numbers are part of what support staff and scripts read, so
    they never change. What each one means, and what the window and the console say about it,
    is in resultCodeTable below. The Bluetooth module's own failure codes are not among them
    (session::ModuleCode).
*/
enum class ResultCode : int32_t
{
    ok = 0,

    // The sessions (session/, update/McuFirmwareUpdate).
    resetNoAnswer = 1,
    resetWrongAnswer = 2,
    noDevice = 8,
    noSlot = 10,
    statusNotRead = 11,
    statusNotWritten = 12,
    deviceNotBack = 13,
    infoNotRead = 14,
    imageUnusable = 15,
    flashWriteFailed = 16,
    stoppedOnRequest = 17,
    wrongAmplifier = 18,
    amplifierNotBack = 19,
    imageNotStarted = 20,
    versionNotInstalled = 21,
    noAnswer = 22,

    // The Bluetooth module update (update/).
    bluetoothNoLibrary = -1,
    bluetoothModuleSilent = -2,
    bluetoothNoVersion = -3,
    bluetoothIncomplete = -4,
    bluetoothErrorEvent = -6,
    bluetoothStillBusy = -7,
    bluetoothFileRefused = -65535,

    // The Python step of the window (ui/PythonInstaller).
    pythonCancelled = -10,
    pythonInstallTimeout = -11,
    pythonInstallerNotStarted = -13,
    pythonInstallFailed = -14,
    pythonNoAmplifier = -15,

    // Identification and the update run (update/).
    identificationFailed = -20,
    versionsNotComparable = -21,
    updateRunFailed = -22,

    // The updater's start (app/).
    anotherUpdaterRunning = -30
};

/** The number a code is shown and printed as. */
constexpr int32_t codeNumber (ResultCode code) noexcept
{
    return static_cast<int32_t> (code);
}

/** What one result code means and what the updater says about it: one row of resultCodeTable. */
struct ResultCodeFacts
{
    ResultCode code;
    const char* name;          ///< the enumerator's name, as docs/result-codes.md gives it
    const char* meaning;       ///< what ended the operation with it
    bool mayLeaveUpdateMode;   ///< the amplifier may be left in update mode (its bootloader) after it
    const char* windowTitle;   ///< the result screen's title; null: "Error Code: N"
    const char* windowAdvice;  ///< the result screen's text; null: genericWindowAdvice (windowAdviceFor says which text shows)
    const char* consoleText;   ///< what the console says of it in words of its own; null: only its number

    constexpr int32_t number() const noexcept { return codeNumber (code); }
};

/** The result screen's text for a failure without advice of its own. */
inline constexpr const char* genericWindowAdvice =
    "Something went wrong during the update process, please disconnect the USB cable, then long press the power "
    "button for 10s to force shut down Orvik GO. Then reboot the Orvik GO and updater to try again.";

/** The result screen's text for a failure the Bluetooth module reported with its own code. */
inline constexpr const char* moduleWindowAdvice =
    "The Bluetooth module of the Orvik GO reported this error.\n Please disconnect the USB cable, long press the power button\n "
    "for 10s, then reboot the Orvik GO and updater to try again.";

/** The result screen's text for two of the Python step's failures. */
inline constexpr const char* pythonNotCompletedAdvice =
    "Python installation can not be completed, please try again.\n The installation of Orvik Firmware will be aborted.";

/** The result screen's text for a failure before the amplifier was changed (before the switch
    to update mode) whose code has no advice of its own. */
inline constexpr const char* notChangedAdvice = "The Orvik GO was not changed.\n Check the USB cable and run the updater again.";

/** The result screen's text in place of notChangedAdvice once the amplifier was changed: the
    next run writes the whole image again. */
inline constexpr const char* runAgainAdvice =
    "The update stopped before it was complete.\n Keep the Orvik GO connected and run the updater again\n to complete the update.";

/** The result screen's texts for code 18 by its cause. */
inline constexpr const char* anotherAmplifierAdvice = "Another Orvik GO is connected.\n Disconnect the other Orvik GO and try again.";
inline constexpr const char* anotherAmplifierChangedAdvice =
    "Another Orvik GO is connected.\n Disconnect the other Orvik GO, keep this one connected\n and run the updater again to complete the update.";
inline constexpr const char* imageDoesNotFitAdvice =
    "This firmware does not fit this Orvik GO:\n nothing was written. Please contact\n our support team.";

/** The result screen's texts for code -21 by its cause. */
inline constexpr const char* bluetoothFileAdvice =
    "The updater cannot read its Bluetooth firmware file\n (ble_firmware.fw); nothing was changed. Please install\n the updater again and start it from its own folder.";
inline constexpr const char* amplifierVersionAdvice =
    "The Orvik GO reports a firmware version the updater\n cannot read; nothing was changed. Please contact\n our support team.";

/** Every result code, one row each, in the order the enum lists them.

    The window's advice and the console's words sit beside each code's facts, in this layer
    below every one that shows a code, so that no code can be added or documented without them:
    the result screens, the tests and the check of docs/result-codes.md all read this one table.
    After a code that may leave the amplifier in update mode, the next run finds the MCU still
    due (an amplifier in update mode is never up to date) and writes the whole image: the
    window's advice for most of them is to run the updater again.
*/
inline constexpr ResultCodeFacts resultCodeTable[] = {
    { ResultCode::ok, "ok", "everything asked for was updated (and, for the MCU, read back)", false, "Firmware Updated",
      "Orvik GO turns off automatically when\n everything is done.", nullptr },

    { ResultCode::resetNoAnswer, "resetNoAnswer", "a factory reset got no answer", false, nullptr, nullptr, nullptr },
    { ResultCode::resetWrongAnswer, "resetWrongAnswer", "a factory reset got an answer of the wrong kind", false, nullptr, nullptr, nullptr },
    { ResultCode::noDevice, "noDevice", "no amplifier to run on", false, nullptr, notChangedAdvice, nullptr },
    { ResultCode::noSlot, "noSlot", "no free reply slot", false, nullptr, notChangedAdvice, nullptr },
    { ResultCode::statusNotRead, "statusNotRead", "\"GetFwStatus\" got no answer (before the switch or in update mode)", true,
      nullptr, notChangedAdvice, nullptr },
    { ResultCode::statusNotWritten, "statusNotWritten", "\"SetFwStatus\" could not be sent (to switch to update mode or Bluetooth update mode, or to start the new image)",
      true, nullptr, notChangedAdvice, nullptr },
    { ResultCode::deviceNotBack, "deviceNotBack",
      "the amplifier did not come back after the switch to update mode, or came back not in update mode", true, nullptr,
      "The Orvik GO did not come back in update mode.\n Keep the Orvik GO connected and run the updater again\n to complete the update.",
      nullptr },
    { ResultCode::infoNotRead, "infoNotRead", "\"GetFwInfo\" got no usable answer (before the switch or in update mode)", true,
      nullptr, notChangedAdvice, nullptr },
    { ResultCode::imageUnusable, "imageUnusable", "the MCU image is missing, empty or too large", false, nullptr,
      "The firmware inside this updater is damaged; the Orvik GO\n was not changed. Please download the updater again\n or contact our support team.",
      nullptr },
    { ResultCode::flashWriteFailed, "flashWriteFailed", "a \"WriteFlash\" chunk was refused or not acknowledged", true, nullptr,
      "The new firmware could not be written completely.\n Keep the Orvik GO connected and run the updater again\n to complete the update.",
      nullptr },
    { ResultCode::stoppedOnRequest, "stoppedOnRequest",
      "the run stopped because the window was closing or the console run was interrupted; never shown", true, nullptr, nullptr,
      "The update was interrupted" },
    { ResultCode::wrongAmplifier, "wrongAmplifier",
      "the device reached is not the amplifier being updated (or not the image's hardware)", true, nullptr,
      "Another device answered in place of the Orvik GO.\n Disconnect other MIDI devices and try again.", nullptr },
    { ResultCode::amplifierNotBack, "amplifierNotBack",
      "the amplifier did not come back, or did not answer, after the write or the Bluetooth stage", true, nullptr,
      "The Orvik GO did not come back during the update.\n Keep the Orvik GO connected and run the updater again\n to complete the update.",
      nullptr },
    { ResultCode::imageNotStarted, "imageNotStarted", "after the write the amplifier did not start the new image (still in update mode)",
      true, nullptr,
      "The Orvik GO did not start its new firmware.\n Keep the Orvik GO connected and run the updater again\n to complete the update.",
      nullptr },
    { ResultCode::versionNotInstalled, "versionNotInstalled", "the amplifier runs, but reports another version than the image's", true,
      nullptr,
      "The Orvik GO does not report the new firmware version.\n Keep the Orvik GO connected and run the updater again\n to complete the update.",
      nullptr },
    { ResultCode::noAnswer, "noAnswer",
      "a name, serial-number or battery request got no usable answer; its callers say so in their own words", false, nullptr, nullptr,
      nullptr },

    { ResultCode::bluetoothNoLibrary, "bluetoothNoLibrary", "the vendor library object is missing", false, nullptr, nullptr, nullptr },
    { ResultCode::bluetoothModuleSilent, "bluetoothModuleSilent", "the module did not report itself ready within 6 s of the switch", false,
      nullptr, nullptr, nullptr },
    { ResultCode::bluetoothNoVersion, "bluetoothNoVersion", "\"ble_firmware.fw\" gave no version text", false, nullptr, nullptr, nullptr },
    { ResultCode::bluetoothIncomplete, "bluetoothIncomplete", "the Bluetooth stage was incomplete; the MCU stage still ran", false,
      "Bluetooth Firmware\nUpdate Incomplete",
      "Please reopen the updater and\n follow the process again to complete Bluetooth updating.\n"
      "If you still see this message, please visit our help center and\n contact our support team for detailed instructions.",
      nullptr },
    { ResultCode::bluetoothErrorEvent, "bluetoothErrorEvent", "the module reported an error text", false, nullptr, nullptr, nullptr },
    { ResultCode::bluetoothStillBusy, "bluetoothStillBusy", "the download had not ended after 30 s", false, nullptr, nullptr, nullptr },
    { ResultCode::bluetoothFileRefused, "bluetoothFileRefused", "the vendor library refused \"ble_firmware.fw\"", false, nullptr, nullptr,
      nullptr },

    { ResultCode::pythonCancelled, "pythonCancelled", "the Python step was cancelled", false, nullptr,
      "The installation was cancelled by user.\n", nullptr },
    { ResultCode::pythonInstallTimeout, "pythonInstallTimeout", "the Python installation did not end in time", false, nullptr,
      "Python installation timeout, please try again.\n The installation of Orvik Firmware will be aborted.", nullptr },
    { ResultCode::pythonInstallerNotStarted, "pythonInstallerNotStarted", "the Python installer could not be started", false, nullptr,
      pythonNotCompletedAdvice, nullptr },
    { ResultCode::pythonInstallFailed, "pythonInstallFailed", "the Python installation failed", false, nullptr,
      pythonNotCompletedAdvice, nullptr },
    { ResultCode::pythonNoAmplifier, "pythonNoAmplifier", "no amplifier was there after the Python step", false, nullptr,
      "Orvik Firmware installation timeout, please try again.\n", nullptr },

    { ResultCode::identificationFailed, "identificationFailed", "the amplifier stopped answering while it was identified", false, nullptr,
      "The Orvik GO could not be identified; nothing was changed.\n Check the USB cable, turn the Orvik GO on and try again.", nullptr },
    { ResultCode::versionsNotComparable, "versionsNotComparable", "two firmware versions could not be compared", false, nullptr,
      bluetoothFileAdvice, nullptr },
    { ResultCode::updateRunFailed, "updateRunFailed", "the update run stopped on an unexpected error", false, nullptr, nullptr, nullptr },

    { ResultCode::anotherUpdaterRunning, "anotherUpdaterRunning", "another updater is using the amplifier: the window reaches none", false,
      "Updater Already Open", "Another Orvik GO Updater is already using\n the Orvik GO. Close it, then open\n this updater again.", nullptr },
};

inline constexpr size_t resultCodeCount = sizeof (resultCodeTable) / sizeof (resultCodeTable[0]);

/** The row of the code with this number; null for a number that is none of ours. */
constexpr const ResultCodeFacts* findResultCode (int32_t number) noexcept
{
    for (const auto& row : resultCodeTable)
        if (row.number() == number)
            return &row;

    return nullptr;
}

/** The row of a code. Every code has one. */
constexpr const ResultCodeFacts& factsOf (ResultCode code) noexcept
{
    return *findResultCode (codeNumber (code));
}

/** Advice for one code and cause, before and after the amplifier was changed: one row of
    causeAdviceTable. */
struct CauseAdvice
{
    ResultCode code;
    FailureCause cause;
    const char* notChanged;  ///< before the switch to update mode
    const char* changed;     ///< after it (or with the amplifier found in update mode)
};

/** The codes whose advice depends on why they happened; a cause without a row here gets the
    advice of its code's row. */
inline constexpr CauseAdvice causeAdviceTable[] = {
    { ResultCode::wrongAmplifier, FailureCause::anotherAmplifier, anotherAmplifierAdvice, anotherAmplifierChangedAdvice },
    { ResultCode::wrongAmplifier, FailureCause::imageDoesNotFit, imageDoesNotFitAdvice, imageDoesNotFitAdvice },
    { ResultCode::versionsNotComparable, FailureCause::bluetoothFileUnreadable, bluetoothFileAdvice, bluetoothFileAdvice },
    { ResultCode::versionsNotComparable, FailureCause::amplifierVersionUnreadable, amplifierVersionAdvice, amplifierVersionAdvice },
};

/** The result screen's advice for a failure of one of our codes (number: none of ours reads the
    generic advice): the row of its code and cause in causeAdviceTable, else its code's own
    advice, with runAgainAdvice in place of notChangedAdvice once the amplifier was changed,
    else genericWindowAdvice. */
constexpr const char* windowAdviceFor (int32_t number, FailureCause cause, bool amplifierChanged) noexcept
{
    for (const auto& row : causeAdviceTable)
        if (codeNumber (row.code) == number && row.cause == cause)
            return amplifierChanged ? row.changed : row.notChanged;

    const auto* facts = findResultCode (number);

    if (facts == nullptr || facts->windowAdvice == nullptr)
        return genericWindowAdvice;

    if (amplifierChanged && facts->windowAdvice == notChangedAdvice)
        return runAgainAdvice;

    return facts->windowAdvice;
}
} // namespace session
