#pragma once

#include "session/OperationResult.h"

#include <string>

namespace ui
{
/** What a result screen reports. The texts for each kind and code are in ui/ResultScreens.h. */
enum class ResultKind
{
    updated = 0,     ///< the update finished without error
    upToDate = 1,    ///< nothing needed updating
    failed = 2,      ///< a failure with its code: a session::ResultCode, or the Bluetooth module's own
    wrongDevice = 3  ///< a model this updater is not for: 1 the Orvik 40 class, 2 the Orvik MINI class
};

/** One result for the result screen: its kind, with the failure code of a failure (and, made from
    its result, its cause and whether the amplifier was changed) or the model of a wrong device. Made only through the six functions, so a model is never read as a code
    and a Bluetooth module's own code never as one of ours. */
class ResultReport
{
public:
    static ResultReport updated() { return { ResultKind::updated, 0 }; }
    static ResultReport upToDate() { return { ResultKind::upToDate, 0 }; }

    /** code: a session::ResultCode number. */
    static ResultReport failure (int code) { return { ResultKind::failed, code }; }

    /** code: the Bluetooth module's own failure code, which may equal one of ours without
        meaning it. */
    static ResultReport moduleFailure (int code) { return { ResultKind::failed, code, true }; }

    /** The failure failed (one of ours or the module's) with the text that says what failed. */
    static ResultReport failure (const session::OperationResult& failed)
    {
        ResultReport report { ResultKind::failed, failed.number(), failed.isModuleCode() };
        report.failureLine = failed.failureText();
        report.cause = failed.cause;
        report.changed = failed.amplifierChanged;
        return report;
    }

    /** model: the model the amplifier reported (1 the Orvik 40 class, 2 the Orvik MINI class). */
    static ResultReport wrongDevice (int model) { return { ResultKind::wrongDevice, model }; }

    ResultKind kind() const { return resultKind; }

    /** The failure code of a failure; 0 for any other kind. */
    int failureCode() const { return resultKind == ResultKind::failed ? value : 0; }

    /** True for a failure whose code is the Bluetooth module's own (made by moduleFailure). */
    bool isModuleCode() const { return resultKind == ResultKind::failed && moduleCode; }

    /** What failed and why, for a failure made from its result; empty otherwise. */
    const std::string& failureText() const { return failureLine; }

    /** Why a failure made from its result happened (see session::FailureCause); none otherwise. */
    session::FailureCause failureCause() const { return cause; }

    /** True for a failure made from its result after the amplifier was changed (switched to
        update mode, or found there): see session::OperationResult::amplifierChanged. */
    bool amplifierChanged() const { return changed; }

    /** The model of a wrong device; 0 for any other kind. */
    int model() const { return resultKind == ResultKind::wrongDevice ? value : 0; }

private:
    ResultReport (ResultKind kind, int number, bool module = false) : resultKind (kind), value (number), moduleCode (module) {}

    ResultKind resultKind;
    int value;
    bool moduleCode;
    std::string failureLine;
    session::FailureCause cause = session::FailureCause::none;
    bool changed = false;
};

/** Which badge is drawn over the hero picture's lower right corner. */
enum class BadgeKind
{
    none = 0,   ///< no badge
    update = 1, ///< upward arrow: an update is running
    ok = 2,     ///< check mark
    error = 3   ///< exclamation mark
};

/** What the message screen's action button does on one screen (ResultScreen::role); the state
    that shows the screen acts on it, so that a click never depends on the button's text. */
enum class ActionRole
{
    none,                 ///< disabled (while connecting)
    connect,              ///< "OK. Go Next": look for an amplifier
    quit,                 ///< "Done", "Exit & Try Again"
    openOrvik40UpdaterPage,    ///< " Download " on the Orvik 40 class's "Wrong Device" screen
    openMiniUpdaterPage       ///< "Download" on the Orvik MINI class's "Wrong Device" screen
};
} // namespace ui
