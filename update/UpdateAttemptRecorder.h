#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"
#include "update/LogFolder.h"
#include "update/UpdateHistory.h"
#include "update/UpdatePlan.h"
#include "update/UpdateRunObserver.h"

#include <string>

namespace update
{
/** Follows one update attempt from its start to its end, however it ends, and appends its
    record to the update history. Made when the attempt starts; it observes the run (add it to
    the run environment's observers) and is used on the run's thread only. */
class UpdateAttemptRecorder : public UpdateRunObserver
{
public:
    /** Starts following an attempt of operation ("window", "--path", "--bt") on the amplifier
        plan names, with the versions before the plan carries; the versions after start as the
        versions before. The record names this updater's version and runLogFile, the log of the
        run that makes the attempt, by its file name (none without one); it goes to the history
        in folder. */
    UpdateAttemptRecorder (std::string operation, const UpdatePlan& plan, juce::File folder = logFolder(),
                           const juce::File& runLogFile = {});

    /** The record so far: fill in what the run learns on the way. */
    UpdateAttempt& attempt() noexcept { return record; }

    /** Takes the versions before from the firmware information an MCU update read in update
        mode, unless they were known already. */
    void informationRead (const protocol::bootloader::FwInfo& info) override;

    /** A stage that succeeded sets its version after to the version it installed. */
    void stageEnded (UpdateStage stage, const session::OperationResult& result, const std::string& installedVersion) override;

    /** Ends the attempt with result: the time, the code and the failure line (the result's
        failureText), appended to the history once. Whether the history could be written
        changes nothing. */
    void finish (const session::OperationResult& result);

private:
    UpdateAttempt record;
    UpdateHistory history;
    bool finished = false;
};
} // namespace update
