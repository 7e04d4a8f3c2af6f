#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"
#include "update/LogFolder.h"
#include "update/UpdateHistory.h"
#include "update/UpdatePlan.h"

#include <cstdint>
#include <string>

namespace update
{
struct UpdateRunEnvironment;

/** Follows one update attempt from its start to its end, however it ends, and appends its
    record to the update history. Made when the attempt starts and used on the run's thread
    only. */
class UpdateAttemptRecorder
{
public:
    /** Starts following an attempt of operation ("window", "--path", "--bt") on the amplifier
        plan names, with the versions before and the targets plan carries; the versions after
        start as the versions before. */
    UpdateAttemptRecorder (std::string operation, const UpdatePlan& plan, juce::File folder = logFolder());

    /** The record so far: fill in what the run learns on the way (e.g. the versions read in
        update mode). */
    UpdateAttempt& attempt() noexcept { return record; }

    /** Takes the versions before from the firmware information an MCU update read in update
        mode, unless they were known already. */
    void heardInformation (const protocol::bootloader::FwInfo& info);

    /** Wraps environment's two stages so that a stage that succeeds sets its version after to
        its target. The recorder must outlive the run. */
    void follow (UpdateRunEnvironment& environment);

    /** Ends the attempt with result: the time, the code and the failure line (the last one
        reported since the start, else the result's context), appended to the history once.
        Whether the history could be written changes nothing. */
    void finish (const session::OperationResult& result);

private:
    UpdateAttempt record;
    UpdatePlan started;
    UpdateHistory history;
    uint64_t failureLinesBefore;
    bool finished = false;
};
} // namespace update
