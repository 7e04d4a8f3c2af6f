#include "update/UpdateAttemptRecorder.h"

#include "platform/LineSink.h"
#include "update/UpdateRun.h"

#include <utility>

namespace update
{
UpdateAttemptRecorder::UpdateAttemptRecorder (std::string operation, const UpdatePlan& plan, juce::File folder)
    : started (plan), history (std::move (folder)), failureLinesBefore (platform::lastFailureLine().number)
{
    record.operation = std::move (operation);
    record.serial = plan.amplifierSerial;
    record.mcuBefore = record.mcuAfter = plan.mcuVersion;
    record.bluetoothBefore = record.bluetoothAfter = plan.bluetoothVersion;
}

void UpdateAttemptRecorder::heardInformation (const protocol::bootloader::FwInfo& info)
{
    if (record.mcuBefore.empty())
        record.mcuBefore = record.mcuAfter = info.mcuVersionText();

    if (record.bluetoothBefore.empty())
        record.bluetoothBefore = record.bluetoothAfter = info.btVersionText();
}

void UpdateAttemptRecorder::follow (UpdateRunEnvironment& environment)
{
    environment.runBluetoothStage = [this, stage = std::move (environment.runBluetoothStage)]
    {
        const auto result = stage();

        if (result.succeeded() && ! started.bluetoothTarget.empty())
            record.bluetoothAfter = started.bluetoothTarget;

        return result;
    };

    environment.runMcuStage = [this, stage = std::move (environment.runMcuStage)] (const std::function<void (int)>& progress)
    {
        const auto result = stage (progress);

        if (result.succeeded() && ! started.mcuTarget.empty())
            record.mcuAfter = started.mcuTarget;

        return result;
    };
}

void UpdateAttemptRecorder::finish (const session::OperationResult& result)
{
    if (finished)
        return;

    finished = true;
    record.time = juce::Time::getCurrentTime();
    record.resultCode = result.moduleCode ? std::nullopt : std::optional<int> (session::codeNumber (result.code));
    record.moduleCode = result.moduleCode ? std::optional<int> (result.moduleCode->number) : std::nullopt;

    if (! result.succeeded())
    {
        const auto lastFailure = platform::lastFailureLine();
        record.failureLine = lastFailure.number > failureLinesBefore ? lastFailure.text : result.context;
    }

    history.append (record);
}
} // namespace update
