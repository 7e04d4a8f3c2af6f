/*
 * Gathers what is known about a failed update into a FailureDetails and renders it as plain text
 * for the clipboard. copyFailureDetails chains the two steps, so the record is filled anew at each
 * copy and nothing is kept between calls. Missing values travel as empty strings and become
 * readable words only in detailsText.
 */
#include "ui/FailureDetails.h"

#include "update/LogFolder.h"
#include "update/UpdaterVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace ui
{
namespace
{
juce::String orUnknown (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("unknown") : text;
}

/** A version as the connected screen shows it: with " -> target" when a stage was due. */
juce::String versionText (const std::string& version, const std::string& target, bool due)
{
    // An empty version stays empty even with a target due, so that detailsText can turn it into
    // "unknown".
    if (version.empty())
        return {};

    return due && ! target.empty() ? juce::String (version + " -> " + target) : juce::String (version);
}
} // namespace

juce::String detailsText (const FailureDetails& details)
{
    const auto logFile = details.logFile != juce::File()
                             ? details.logFile.getFullPathName()
                             : "none (the log folder " + details.logFolder.getFullPathName() + " cannot be written)";

    juce::StringArray lines;
    lines.add (juce::String ("Orvik GO Firmware Updater: ") + (details.moduleCode ? "Bluetooth Error Code " : "Error Code ")
              + juce::String (details.code));
    lines.add ("Failure: " + (details.failureLine.isEmpty() ? juce::String ("none reported") : details.failureLine));
    lines.add ("Serial number: " + orUnknown (details.serial));
    lines.add ("MCU firmware: " + orUnknown (details.mcuVersion));
    lines.add ("Bluetooth firmware: " + orUnknown (details.bluetoothVersion));
    lines.add ("Updater version: " + orUnknown (details.updaterVersion));
    lines.add ("System: " + orUnknown (details.system));
    lines.add ("Time: " + orUnknown (details.time));
    lines.add ("Log file: " + logFile);
    // joinIntoString puts breaks only between entries, so the last line gets its own.
    return lines.joinIntoString ("\n") + "\n";
}

juce::String timeWithZone (juce::Time time)
{
    const auto offsetMinutes = time.getUTCOffsetSeconds() / 60;
    auto zone = juce::String ("UTC");

    // The sign is written apart from the absolute value, since whole-hour division would lose it:
    // -30 minutes gives 0 hours but still reads UTC-00:30. An offset of -210 gives 3 and 30, so
    // UTC-03:30.
    if (offsetMinutes != 0)
        zone << (offsetMinutes < 0 ? "-" : "+") << juce::String (std::abs (offsetMinutes) / 60).paddedLeft ('0', 2) << ":"
             << juce::String (std::abs (offsetMinutes) % 60).paddedLeft ('0', 2);

    return time.formatted ("%Y-%m-%d %H:%M:%S ") + zone;
}

FailureDetails currentFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan, const juce::File& runLogFile)
{
    FailureDetails details;
    details.code = failure.failureCode();
    details.moduleCode = failure.isModuleCode();
    details.failureLine = failure.failureText();
    details.serial = plan.amplifierSerial;
    details.mcuVersion = versionText (plan.mcuVersion, plan.mcuTarget, plan.mcuDue);
    details.bluetoothVersion = versionText (plan.bluetoothVersion, plan.bluetoothTarget, plan.bluetoothDue);

    details.updaterVersion = update::updaterVersion;

    details.system = juce::SystemStats::getOperatingSystemName();
    // Read at the call, so it is the time of copying, not of the failure.
    details.time = timeWithZone (juce::Time::getCurrentTime());
    details.logFile = runLogFile;
    details.logFolder = update::logFolder();
    return details;
}

void copyFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan, const juce::File& runLogFile)
{
    juce::SystemClipboard::copyTextToClipboard (detailsText (currentFailureDetails (failure, plan, runLogFile)));
}

void openLogFolder()
{
    const auto folder = update::logFolder();
    // The folder has to exist before the file manager can open it; an existing one is left as it
    // is.
    folder.createDirectory();
    folder.startAsProcess();
}
} // namespace ui
