#include "update/UpdateAttemptRecorder.h"

#include "update/UpdaterVersion.h"

#include <utility>

namespace update
{
UpdateAttemptRecorder::UpdateAttemptRecorder (std::string operation, const UpdatePlan& plan, juce::File folder,
                                              const juce::File& runLogFile)
    : history (std::move (folder))
{
    record.operation = std::move (operation);
    record.updaterVersion = updaterVersion;
    record.runLog = runLogFile.getFileName().toStdString();
    record.serial = plan.amplifierSerial;
    record.mcuBefore = record.mcuAfter = plan.mcuVersion;
    record.bluetoothBefore = record.bluetoothAfter = plan.bluetoothVersion;
}

void UpdateAttemptRecorder::informationRead (const protocol::bootloader::FwInfo& info)
{
    if (record.mcuBefore.empty())
        record.mcuBefore = record.mcuAfter = info.mcuVersionText();

    if (record.bluetoothBefore.empty())
        record.bluetoothBefore = record.bluetoothAfter = info.btVersionText();
}

void UpdateAttemptRecorder::stageEnded (UpdateStage stage, const session::OperationResult& result, const std::string& installedVersion)
{
    if (! result.succeeded() || installedVersion.empty())
        return;

    (stage == UpdateStage::mcu ? record.mcuAfter : record.bluetoothAfter) = installedVersion;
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
        record.failureLine = result.failureText();

    history.append (record);
}
} // namespace update
