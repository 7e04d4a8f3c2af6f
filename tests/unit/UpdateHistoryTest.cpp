#include "session/OperationResult.h"
#include "update/UpdateAttemptRecorder.h"
#include "update/UpdateHistory.h"
#include "update/UpdateRun.h"

#include <gtest/gtest.h>

namespace
{
// A path for one test's history, removed with whatever lies there when the test ends.
struct ScratchFolder
{
    // JUCE only picks an unused name in the temp directory and creates nothing, so a test can let
    // the history make the folder or put a plain file at the path.
    const juce::File folder = juce::File::createTempFile ("orvik-history");
    ~ScratchFolder() { folder.deleteRecursively(); }
};

update::UpdatePlan identifiedPlan()
{
    update::UpdatePlan plan;
    plan.mcuDue = plan.bluetoothDue = true;
    plan.amplifierSerial = "K7C0A1B2C3";
    plan.mcuVersion = "1.0.0.3";
    plan.mcuTarget = "1.0.0.4";
    plan.bluetoothVersion = "1.05";
    plan.bluetoothTarget = "1.06";
    return plan;
}
} // namespace

TEST (UpdateHistory, AppendsOneJsonLinePerAttemptAndReadsThemBack)
{
    ScratchFolder scratch;
    const update::UpdateHistory history (scratch.folder.getChildFile ("logs"));

    update::UpdateAttempt updated;
    // JUCE counts months from 0, so 11 is December. The milliseconds stay 0, so comparing the
    // times below does not depend on whether the file keeps them.
    updated.time = juce::Time (2026, 11, 14, 19, 7, 12);
    updated.operation = "window";
    updated.serial = "K7C0A1B2C3";
    updated.model = "Orvik GO";
    updated.mcuBefore = "1.0.0.3";
    updated.mcuAfter = "1.0.0.4";
    updated.bluetoothBefore = updated.bluetoothAfter = "1.06";

    // Serial number, model and Bluetooth versions stay unset here, so the round trip also covers
    // an attempt on an amplifier that was barely identified.
    update::UpdateAttempt failed;
    failed.time = juce::Time (2026, 11, 14, 19, 9, 0);
    failed.operation = "--path";
    failed.mcuBefore = failed.mcuAfter = "1.0.0.3";
    failed.resultCode = 16;
    failed.failureLine = "Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms";

    ASSERT_TRUE (history.append (updated));
    ASSERT_TRUE (history.append (failed));

    juce::StringArray lines;
    history.file().readLines (lines);
    // An empty string after the last line break would spoil the count of one line per attempt.
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2);
    // The raw JSON is checked as well as read(), which alone would not show how an unknown value
    // is stored. A var is void for a JSON null and for a missing key alike.
    const auto second = juce::JSON::parse (lines[1]);
    EXPECT_EQ (second["result"].toString(), "failed");
    EXPECT_TRUE (second["serial"].isVoid()); // not known: null
    EXPECT_TRUE (second["moduleCode"].isVoid());

    const auto read = history.read();
    ASSERT_EQ (read.size(), 2u);

    // The attempts come back in the order they were appended, oldest first.
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        const auto& written = i == 0 ? updated : failed;
        SCOPED_TRACE (written.operation);
        EXPECT_EQ (read[i].time, written.time);
        EXPECT_EQ (read[i].operation, written.operation);
        EXPECT_EQ (read[i].serial, written.serial);
        EXPECT_EQ (read[i].model, written.model);
        EXPECT_EQ (read[i].mcuBefore, written.mcuBefore);
        EXPECT_EQ (read[i].mcuAfter, written.mcuAfter);
        EXPECT_EQ (read[i].bluetoothBefore, written.bluetoothBefore);
        EXPECT_EQ (read[i].bluetoothAfter, written.bluetoothAfter);
        EXPECT_EQ (read[i].resultCode, written.resultCode);
        EXPECT_EQ (read[i].failureLine, written.failureLine);
        EXPECT_FALSE (read[i].moduleCode.has_value());
    }
}

TEST (UpdateHistory, AFolderThatCannotBeWrittenIsNoFailure)
{
    ScratchFolder scratch;
    // A plain file now holds the parent's name, so the "logs" folder below it cannot be created.
    scratch.folder.replaceWithText ("a file where the folder would be");
    const update::UpdateHistory history (scratch.folder.getChildFile ("logs"));

    EXPECT_FALSE (history.append (update::UpdateAttempt()));
    EXPECT_TRUE (history.read().empty());

    // The attempt ends as it would have anyway.
    update::UpdateAttemptRecorder recorder ("window", identifiedPlan(), scratch.folder.getChildFile ("logs"));
    recorder.finish (session::OperationResult::success());
    // The result is kept in the recorder's own attempt even though no line could be stored.
    EXPECT_EQ (recorder.attempt().resultCode, 0);
}

TEST (UpdateAttemptRecorder, RecordsTheVersionsEachStageInstalledAndHowTheAttemptEnded)
{
    using session::ResultCode;

    struct Case
    {
        const char* name;
        ResultCode bluetoothStage;
        ResultCode mcuStage;
        ResultCode result;
        const char* outcome;
        const char* mcuAfter;
        const char* bluetoothAfter;
        const char* failureLine; // the failing stage's reason; null: none
        const char* recorded;    // the history's failure line
    };

    const char* const chunkLine = "Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms";
    const Case cases[] = {
        { "both installed", ResultCode::ok, ResultCode::ok, ResultCode::ok, "updated", "1.0.0.4", "1.06", nullptr, "" },
        { "write failed", ResultCode::ok, ResultCode::flashWriteFailed, ResultCode::flashWriteFailed, "failed", "1.0.0.3", "1.06",
          chunkLine, chunkLine },
        { "failed without a reason", ResultCode::ok, ResultCode::flashWriteFailed, ResultCode::flashWriteFailed, "failed", "1.0.0.3", "1.06",
          nullptr, "WriteFlash chunk @0x00000300" },
        { "window closed", ResultCode::stoppedOnRequest, ResultCode::ok, ResultCode::stoppedOnRequest, "interrupted", "1.0.0.3", "1.05", nullptr, "" },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        ScratchFolder scratch;

        // The run tells its observers each stage's end, with the version a stage that succeeded installed.
        update::UpdateAttemptRecorder recorder ("window", identifiedPlan(), scratch.folder);
        update::UpdateRunObserver& observer = recorder;
        const auto ended = [&observer] (update::UpdateStage stage, ResultCode code, const char* why, const char* installed)
        {
            const auto result = session::OperationResult::failure (code, "WriteFlash chunk @0x00000300", why != nullptr ? why : "");
            observer.stageEnded (stage, result, result.succeeded() ? installed : "");
        };

        ended (update::UpdateStage::bluetooth, each.bluetoothStage, nullptr, "1.06");

        if (each.bluetoothStage == ResultCode::ok)
            ended (update::UpdateStage::mcu, each.mcuStage, each.failureLine, "1.0.0.4");

        recorder.finish (session::OperationResult::failure (each.result, each.result == ResultCode::stoppedOnRequest ? "" : "WriteFlash chunk @0x00000300",
                                                            each.failureLine != nullptr ? each.failureLine : ""));
        recorder.finish (session::OperationResult::success()); // once only

        const auto read = update::UpdateHistory (scratch.folder).read();
        ASSERT_EQ (read.size(), 1u);
        EXPECT_EQ (read[0].outcome(), each.outcome);
        EXPECT_EQ (read[0].resultCode, session::codeNumber (each.result));
        EXPECT_EQ (read[0].serial, "K7C0A1B2C3");
        EXPECT_EQ (read[0].mcuBefore, "1.0.0.3");
        EXPECT_EQ (read[0].bluetoothBefore, "1.05");
        EXPECT_EQ (read[0].mcuAfter, each.mcuAfter);
        EXPECT_EQ (read[0].bluetoothAfter, each.bluetoothAfter);
        EXPECT_EQ (read[0].failureLine, each.recorded);
    }
}

TEST (UpdateAttemptRecorder, KeepsAModuleCodeApartFromOurCodeWithTheSameNumber)
{
    ScratchFolder scratch;
    const auto ours = session::codeNumber (session::ResultCode::wrongAmplifier);

    update::UpdateAttemptRecorder recorder ("window", identifiedPlan(), scratch.folder);
    recorder.finish (session::OperationResult::moduleFailure (session::ModuleCode { ours }, "the module's download ended"));

    juce::StringArray lines;
    update::UpdateHistory (scratch.folder).file().readLines (lines);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 1);
    const auto json = juce::JSON::parse (lines[0]);
    EXPECT_TRUE (json["resultCode"].isVoid());
    EXPECT_EQ (static_cast<int> (json["moduleCode"]), ours);
    EXPECT_EQ (json["result"].toString(), "failed");

    const auto read = update::UpdateHistory (scratch.folder).read();
    ASSERT_EQ (read.size(), 1u);
    EXPECT_FALSE (read[0].resultCode.has_value());
    EXPECT_EQ (read[0].moduleCode, ours);
}

TEST (UpdateAttemptRecorder, NamesTheUpdatersVersionAndTheRunsLogAfterTheOtherFields)
{
    struct Case
    {
        const char* name;
        juce::File runLogFile;
        juce::var recordedLog; // null: none
    };

    const Case cases[] = {
        { "with a log", juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("run-2026-12-14_19-05-40.log"),
          "run-2026-12-14_19-05-40.log" },
        { "without a log", {}, {} },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        ScratchFolder scratch;
        update::UpdateAttemptRecorder recorder ("--path", identifiedPlan(), scratch.folder, each.runLogFile);
        recorder.finish (session::OperationResult::failure (session::ResultCode::flashWriteFailed, "WriteFlash chunk @0x00000300"));

        juce::StringArray lines;
        update::UpdateHistory (scratch.folder).file().readLines (lines);
        lines.removeEmptyStrings();
        ASSERT_EQ (lines.size(), 1);
        const auto json = juce::JSON::parse (lines[0]);
        EXPECT_EQ (json["updaterVersion"].toString(), JUCE_APPLICATION_VERSION_STRING);
        EXPECT_EQ (json["runLog"], each.recordedLog);
        EXPECT_LT (lines[0].indexOf ("\"moduleCode\""), lines[0].indexOf ("\"updaterVersion\""));
        EXPECT_LT (lines[0].indexOf ("\"updaterVersion\""), lines[0].indexOf ("\"runLog\""));

        const auto read = update::UpdateHistory (scratch.folder).read();
        ASSERT_EQ (read.size(), 1u);
        EXPECT_EQ (read[0].updaterVersion, JUCE_APPLICATION_VERSION_STRING);
        EXPECT_EQ (read[0].runLog, each.recordedLog.toString().toStdString());
    }

    // A line written before the history had them reads as not known.
    const auto older = update::UpdateHistory::fromJson (juce::JSON::parse (R"({"time": "2026-12-14T19:24:59.483Z", "operation": "--path", "result": "failed", "resultCode": 16, "moduleCode": null})"));
    ASSERT_TRUE (older.has_value());
    EXPECT_EQ (older->updaterVersion, "");
    EXPECT_EQ (older->runLog, "");
}
