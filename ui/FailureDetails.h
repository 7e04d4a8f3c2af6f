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
    juce::String failureLine;      ///< what failed and why, as the failure's result says it
    juce::String serial;
    juce::String mcuVersion;       ///< as on the connected screen: "1.0.0.3 -> 1.0.0.4" when due
    juce::String bluetoothVersion;
    juce::String updaterVersion;
    juce::String system;
    juce::String time;             ///< local, with its zone: "2026-12-14 19:30:02 UTC+01:00"
    juce::File logFile;            ///< this run's log; none when the folder could not be written
    juce::File logFolder;
};

/** The details as a short report, one "Name: value" line each, starting with the code as the
    screen names it ("Error Code N", or "Bluetooth Error Code N" for the module's own); what is
    not known reads "unknown". */
juce::String detailsText (const FailureDetails& details);

/** time as the details say it: local date and time, and the zone as its offset from UTC
    ("UTC", "UTC+01:00", "UTC-03:30"). */
juce::String timeWithZone (juce::Time time);

/** The details of the failure shown now: its code and failure text, the amplifier and versions
    of plan (what identification read), this updater's version, the system's name, the time,
    runLogFile (the run's log; none without one) and update::logFolder(). */
FailureDetails currentFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan, const juce::File& runLogFile);

/** Puts detailsText (currentFailureDetails (failure, plan, runLogFile)) on the system clipboard. */
void copyFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan, const juce::File& runLogFile);

/** Shows update::logFolder() in the system's file manager (creating it when missing). */
void openLogFolder();
} // namespace ui
