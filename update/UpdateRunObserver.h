#pragma once

#include "session/OperationResult.h"
#include "update/McuUpdateListener.h"

#include <string>

namespace update
{
/** The two stages of an update run. */
enum class UpdateStage
{
    bluetooth,
    mcu
};

/** Hears an update run (runUpdate) as it goes, on the run's thread: what its MCU stage tells
    (McuUpdateListener: its steps, the firmware information read in update mode, the write's
    progress), and how each stage that ran ended. Every function does nothing unless
    overridden. An observer must outlive the run. */
class UpdateRunObserver : public McuUpdateListener
{
public:
    /** After the Bluetooth stage the amplifier was found and connected again. */
    virtual void amplifierFoundAgain() {}

    /** A stage ended with result; installedVersion is the version it installed (empty when it
        failed, or when the image names no version for the amplifier to confirm). */
    virtual void stageEnded (UpdateStage stage, const session::OperationResult& result, const std::string& installedVersion)
    {
        (void) stage;
        (void) result;
        (void) installedVersion;
    }
};
} // namespace update
