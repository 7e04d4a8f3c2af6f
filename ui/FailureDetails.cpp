/*
 * Collects what is known about a failure and renders it as text for the clipboard.
 * copyFailureDetails runs the whole chain: currentFailureDetails takes the code from the
 * ResultReport, the amplifier's data from the UpdatePlan and the rest from the running program and
 * system, then detailsText writes the report. Unknown values travel as empty strings and become
 * "unknown" only while rendering. The failure line and the time are those of the call, not of the
 * moment the update failed.
 */
#include "ui/FailureDetails.h"

#include "platform/LineSink.h"
#include "update/LogFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    if (version.empty())
        return {};

    return due && ! target.empty() ? juce::String (version + " -> " + target) : juce::String (version);
}
} // namespace

juce::String detailsText (const FailureDetails& details)
{
    juce::StringArray lines;
    lines.add (juce::String ("Orvik GO Firmware Updater: ") + (details.moduleCode ? "Bluetooth Error Code " : "Error Code ")
              + juce::String (details.code));
    lines.add ("Failure: " + (details.failureLine.isEmpty() ? juce::String ("none reported") : details.failureLine));
    lines.add ("Serial number: " + orUnknown (details.serial));
    lines.add ("MCU firmware: " + orUnknown (details.mcuVersion));
    lines.add ("Bluetooth firmware: " + orUnknown (details.bluetoothVersion));
    lines.add ("Updater version: " + orUnknown (details.updaterVersion));
    lines.add ("System: " + orUnknown (details.system));
    lines.add ("Time: " + details.time.formatted ("%Y-%m-%d %H:%M:%S"));
    lines.add ("Log folder: " + details.logFolder.getFullPathName());
    // joinIntoString puts breaks only between the lines, so the last line gets its own here.
    return lines.joinIntoString ("\n") + "\n";
}

FailureDetails currentFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan)
{
    FailureDetails details;
    details.code = failure.failureCode();
    details.moduleCode = failure.isModuleCode();
    details.failureLine = platform::lastFailureLine().text;
    details.serial = plan.amplifierSerial;
    details.mcuVersion = versionText (plan.mcuVersion, plan.mcuTarget, plan.mcuDue);
    details.bluetoothVersion = versionText (plan.bluetoothVersion, plan.bluetoothTarget, plan.bluetoothDue);

    // getInstance() is null when no JUCE application object exists; the version then stays empty
    // and reads "unknown".
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        details.updaterVersion = application->getApplicationVersion();

    details.system = juce::SystemStats::getOperatingSystemName();
    details.time = juce::Time::getCurrentTime();
    details.logFolder = update::logFolder();
    return details;
}

void copyFailureDetails (const ResultReport& failure, const update::UpdatePlan& plan)
{
    juce::SystemClipboard::copyTextToClipboard (detailsText (currentFailureDetails (failure, plan)));
}

void openLogFolder()
{
    const auto folder = update::logFolder();
    // Leaves an existing folder as it is; a missing one must exist before the file manager can
    // show it.
    folder.createDirectory();
    folder.startAsProcess();
}
} // namespace ui
