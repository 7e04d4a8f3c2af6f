/*
 * Checks the text shown for a failed update at two levels: detailsText, which lays out a filled
 * FailureDetails, and currentFailureDetails, which fills one from a result, an update plan and a
 * log file. The layout cases set fields by hand, so they depend on neither the clock nor the
 * machine. The filling cases compare with what the running system reports, and check the current
 * time by its shape only. One case changes the process's time zone and has to put it back before
 * it ends.
 */
#include "ui/FailureDetails.h"
#include "update/LogFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <utility>

TEST (FailureDetails, NamesTheCodeTheFailureTheAmplifierTheUpdaterAndTheLogFile)
{
    ui::FailureDetails details;
    details.code = 16;
    details.failureLine = "Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms";
    details.serial = "K7C0A1B2C3";
    details.mcuVersion = "1.0.0.3 -> 1.0.0.4";
    details.bluetoothVersion = "1.06";
    details.updaterVersion = "1.0.0";
    details.system = "Linux";
    details.time = "2026-12-14 19:07:12 UTC+01:00";
    details.logFolder = juce::File ("/home/player/.local/state/Orvik GO Updater/logs");
    details.logFile = details.logFolder.getChildFile ("run-2026-12-14_19-05-40.log");

    // The whole text is compared, so the order of the lines, their labels and the last line break
    // are all fixed here. The MCU arrow is already in the field; the layout only passes it
    // through.
    EXPECT_EQ (ui::detailsText (details),
               "Orvik GO Firmware Updater: Error Code 16\n"
               "Failure: Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms\n"
               "Serial number: K7C0A1B2C3\n"
               "MCU firmware: 1.0.0.3 -> 1.0.0.4\n"
               "Bluetooth firmware: 1.06\n"
               "Updater version: 1.0.0\n"
               "System: Linux\n"
               "Time: 2026-12-14 19:07:12 UTC+01:00\n"
               "Log file: /home/player/.local/state/Orvik GO Updater/logs/run-2026-12-14_19-05-40.log\n");
}

TEST (FailureDetails, SaysWhatIsNotKnown)
{
    ui::FailureDetails details;
    details.code = -20; // no amplifier data, no failure text, no log
    details.logFolder = juce::File ("/tmp/logs");

    const auto text = ui::detailsText (details);
    EXPECT_TRUE (text.startsWith ("Orvik GO Firmware Updater: Error Code -20\n"));

    // Each expected line ends in its line break, so a value with anything after it would not
    // match. With no log file set, the last line names the folder instead.
    for (const auto* line : { "Failure: none reported\n", "Serial number: unknown\n", "MCU firmware: unknown\n",
                              "Bluetooth firmware: unknown\n", "Updater version: unknown\n", "Time: unknown\n",
                              "Log file: none (the log folder /tmp/logs cannot be written)\n" })
        EXPECT_TRUE (text.contains (line)) << line;
}

TEST (FailureDetails, TakeTheFailureTextFromTheResultAndTheVersionsFromThePlan)
{
    update::UpdatePlan plan;
    // Only the MCU is marked due, so only its version is expected as "from -> to".
    plan.mcuDue = true;
    plan.amplifierSerial = "K7C0A1B2C3";
    plan.mcuVersion = "1.0.0.3";
    plan.mcuTarget = "1.0.0.4";
    plan.bluetoothVersion = plan.bluetoothTarget = "1.06";
    const auto logFile = update::logFolder().getChildFile ("run-2026-12-14_19-05-40.log");

    // A result without a reason says where it happened.
    const struct
    {
        session::OperationResult result;
        const char* failureLine;
    } cases[] = {
        { session::OperationResult::failure (session::ResultCode::statusNotRead, "GetFwStatus",
                                             "GetFwStatus failed: no reply within 3000 ms, 0 other messages skipped"),
          "GetFwStatus failed: no reply within 3000 ms, 0 other messages skipped" },
        { session::OperationResult::failure (session::ResultCode::statusNotRead, "GetFwStatus"), "GetFwStatus" },
    };

    // Both results carry statusNotRead, expected as code 11; they differ only in whether a reason
    // was given, which decides the failure line.
    for (const auto& each : cases)
    {
        const auto details = ui::currentFailureDetails (ui::ResultReport::failure (each.result), plan, logFile);
        EXPECT_EQ (details.code, 11);
        EXPECT_FALSE (details.moduleCode);
        EXPECT_EQ (details.failureLine, each.failureLine);
        EXPECT_EQ (details.serial, "K7C0A1B2C3");
        EXPECT_EQ (details.mcuVersion, "1.0.0.3 -> 1.0.0.4");
        EXPECT_EQ (details.bluetoothVersion, "1.06"); // not due: no arrow
        EXPECT_EQ (details.system, juce::SystemStats::getOperatingSystemName());
        EXPECT_EQ (details.updaterVersion, JUCE_APPLICATION_VERSION_STRING); // the application's, with or without one running
        EXPECT_EQ (details.logFile, logFile);
        EXPECT_EQ (details.logFolder, update::logFolder());
        // The time is taken during the call, so only its form can be checked. The offset is
        // optional because a machine running on UTC shows none.
        EXPECT_TRUE (std::regex_match (details.time.toStdString(), std::regex (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC([+-]\d\d:\d\d)?)")))
            << details.time;
    }
}

TEST (FailureDetails, TheTimeIsLocalWithItsOffsetFromUtc)
{
    // POSIX zones count west of UTC: "XYZ-1" is one hour ahead of it.
    const char* const before = std::getenv ("TZ");
    // A copy is needed because setenv may invalidate the pointer getenv returned; afterwards that
    // pointer is only compared with null.
    const std::string kept = before != nullptr ? before : "";
    const auto instant = juce::Time (juce::int64 { 1797275232000 }); // 2026-12-14 19:07:12 UTC

    const std::pair<const char*, const char*> cases[] = {
        { "XYZ0", "2026-12-14 19:07:12 UTC" },
        { "XYZ-1", "2026-12-14 20:07:12 UTC+01:00" },
        { "XYZ+3:30", "2026-12-14 15:37:12 UTC-03:30" },
    };

    for (const auto& [zone, expected] : cases)
    {
        ::setenv ("TZ", zone, 1);
        ::tzset();
        // An expectation that fails lets the loop go on to the restoring code below; an assertion
        // would return from the test with the zone still changed.
        EXPECT_EQ (ui::timeWithZone (instant), expected) << zone;
    }

    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // not there is removed, not set to "".
    if (before != nullptr)
        ::setenv ("TZ", kept.c_str(), 1);
    else
        ::unsetenv ("TZ");

    ::tzset();
}

// The number alone does not tell whose code it is: moduleCode has to be set as well, and it puts
// "Bluetooth" into the heading.
TEST (FailureDetails, AModuleCodeIsNamedAsTheBluetoothModulesNotAsOneOfOurs)
{
    const auto module = session::OperationResult::moduleFailure (session::ModuleCode { 18 });
    const auto details = ui::currentFailureDetails (ui::ResultReport::failure (module), update::UpdatePlan {}, {});
    EXPECT_EQ (details.code, 18);
    EXPECT_TRUE (details.moduleCode);
    EXPECT_TRUE (ui::detailsText (details).startsWith ("Orvik GO Firmware Updater: Bluetooth Error Code 18\n"));
}
