/*
 * Checks how a failed run is turned into a block of labelled text lines. Some tests fill
 * ui::FailureDetails by hand and look at what ui::detailsText writes; the others let
 * ui::currentFailureDetails gather the fields from a result report and an update plan. The failure
 * line takes another way: it goes through platform::reportFailureLine, so it is state that
 * outlives the call that set it.
 */
#include "platform/LineSink.h"
#include "ui/FailureDetails.h"
#include "update/LogFolder.h"

#include <gtest/gtest.h>

TEST (FailureDetails, NamesTheCodeTheFailureTheAmplifierTheUpdaterAndTheLog)
{
    ui::FailureDetails details;
    details.code = 16;
    details.failureLine = "Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms";
    details.serial = "K7C0A1B2C3";
    details.mcuVersion = "1.0.0.3 -> 1.0.0.4";
    details.bluetoothVersion = "1.06";
    details.updaterVersion = "1.0.0";
    details.system = "Linux";
    // juce::Time counts months from 0, so 11 is December and the expected text has 2026-12-14.
    details.time = juce::Time (2026, 11, 14, 19, 7, 12);
    details.logFolder = juce::File ("/home/player/.local/state/Orvik GO Updater/logs");

    // The whole text is compared, so a changed label, order or final line break fails here.
    EXPECT_EQ (ui::detailsText (details),
               "Orvik GO Firmware Updater: Error Code 16\n"
               "Failure: Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms\n"
               "Serial number: K7C0A1B2C3\n"
               "MCU firmware: 1.0.0.3 -> 1.0.0.4\n"
               "Bluetooth firmware: 1.06\n"
               "Updater version: 1.0.0\n"
               "System: Linux\n"
               "Time: 2026-12-14 19:07:12\n"
               "Log folder: /home/player/.local/state/Orvik GO Updater/logs\n");
}

TEST (FailureDetails, SaysWhatIsNotKnown)
{
    ui::FailureDetails details;
    details.code = -20; // identification failed: no amplifier data, no failure line
    details.logFolder = juce::File ("/tmp/logs");

    const auto text = ui::detailsText (details);
    EXPECT_TRUE (text.startsWith ("Orvik GO Firmware Updater: Error Code -20\n"));

    // Each sample ends in its line break, so a line with anything after "unknown" does not match.
    for (const auto* line : { "Failure: none reported\n", "Serial number: unknown\n", "MCU firmware: unknown\n",
                              "Bluetooth firmware: unknown\n", "Updater version: unknown\n" })
        EXPECT_TRUE (text.contains (line)) << line;
}

TEST (FailureDetails, TakeTheVersionsAndTheLastFailureLineOfTheRun)
{
    // bluetoothDue is left at its default, so that only the MCU row should get an arrow.
    update::UpdatePlan plan;
    plan.mcuDue = true;
    plan.amplifierSerial = "K7C0A1B2C3";
    plan.mcuVersion = "1.0.0.3";
    plan.mcuTarget = "1.0.0.4";
    plan.bluetoothVersion = plan.bluetoothTarget = "1.06";
    // This has to come before currentFailureDetails, which is not handed the line but picks up the
    // one reported last.
    platform::reportFailureLine ("GetFwStatus failed: no reply within 3000 ms");

    const auto details = ui::currentFailureDetails (ui::ResultReport::failure (11), plan);
    EXPECT_EQ (details.code, 11);
    EXPECT_FALSE (details.moduleCode);
    EXPECT_EQ (details.failureLine, "GetFwStatus failed: no reply within 3000 ms");
    EXPECT_EQ (details.serial, "K7C0A1B2C3");
    EXPECT_EQ (details.mcuVersion, "1.0.0.3 -> 1.0.0.4");
    EXPECT_EQ (details.bluetoothVersion, "1.06"); // not due: no arrow
    // System name and log folder depend on the machine running the test, so they are compared with
    // the same calls, not with literals.
    EXPECT_EQ (details.system, juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (details.logFolder, update::logFolder());
}

TEST (FailureDetails, AModuleCodeIsNamedAsTheBluetoothModulesNotAsOneOfOurs)
{
    // The number alone does not tell whose code it is; moduleCode carries that and selects the
    // "Bluetooth Error Code" heading.
    const auto details = ui::currentFailureDetails (ui::ResultReport::moduleFailure (18), update::UpdatePlan {});
    EXPECT_EQ (details.code, 18);
    EXPECT_TRUE (details.moduleCode);
    EXPECT_TRUE (ui::detailsText (details).startsWith ("Orvik GO Firmware Updater: Bluetooth Error Code 18\n"));
}
