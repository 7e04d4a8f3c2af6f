#pragma once

#include "ui/states/ResultKind.h"
#include "update/UpdatePlan.h"

#include <juce_core/juce_core.h>

namespace ui
{
/** What a failure screen's "Copy Details" hands to support. An empty text is not known. */
struct FailureDetails
{
    int code = 0;
    bool moduleCode = false;       ///< code is the Bluetooth module's own, not one of the updater's
    juce::String failureLine;      ///< the line that said what failed
    juce::String serial;
    juce::String mcuVersion;       ///< as on the connected screen: "1.0.0.3 -> 1.0.0.4" when due
    juce::String bluetoothVersion;
    juce::String updaterVersion;
    juce::String system;
    juce::Time time;
    juce::File logFolder;
};

/** The details as a short report, one "Name: value" line each, starting with the code as the
    screen names it ("Error Code N", or "Bluetooth Error Code N" for the module's own); what is
    not known reads "unknown". */
juce::String detailsText (const FailureDetails& details);

/** The details of the failure shown now: the last failure line reported, the amplifier
    and versions of plan (what identification found), this updater's version, the system's name,
    the time and update::logFolder(). */
FailureDetails currentFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan);

/** Puts detailsText (currentFailureDetails (failure, plan)) on the system clipboard. */
void copyFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan);

/** Shows update::logFolder() in the system's file manager (creating it when missing). */
void openLogFolder();
} // namespace ui
