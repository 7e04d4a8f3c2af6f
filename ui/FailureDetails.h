#pragma once

#include "update/UpdatePlan.h"

#include <juce_core/juce_core.h>

namespace ui
{
/** What a failure screen's "Copy Details" hands to support. An empty text is not known. */
struct FailureDetails
{
    int code = 0;
    juce::String failureLine;      ///< the line that said what failed
    juce::String serial;
    juce::String mcuVersion;       ///< as on the connected screen: "1.0.0.3 -> 1.0.0.4" when due
    juce::String bluetoothVersion;
    juce::String updaterVersion;
    juce::String system;
    juce::Time time;
    juce::File logFolder;
};

/** The details as a short report, one "Name: value" line each, starting with the code; what is
    not known reads "unknown". */
juce::String detailsText (const FailureDetails& details);

/** The details of the failure with code shown now: the last failure line reported, the amplifier
    and versions of plan (what identification found), this updater's version, the system's name,
    the time and update::logFolder(). */
FailureDetails currentFailureDetails (int code, const update::UpdatePlan& plan);

/** Puts detailsText (currentFailureDetails (code, plan)) on the system clipboard. */
void copyFailureDetails (int code, const update::UpdatePlan& plan);

/** Shows update::logFolder() in the system's file manager (creating it when missing). */
void openLogFolder();
} // namespace ui
