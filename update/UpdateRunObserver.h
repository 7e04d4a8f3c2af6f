#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"

#include <string>

namespace update
{
/** The two stages of an update run. */
enum class UpdateStage
{
    bluetooth,
    mcu
};

/** Hears an update run (runUpdate) as it goes, on the run's thread: the MCU write's progress,
    the firmware information the MCU stage read in update mode, and how each stage that ran
    ended. Every function does nothing unless overridden. An observer must outlive the run. */
class UpdateRunObserver
{
public:
    virtual ~UpdateRunObserver() = default;

    /** The MCU write reached percent (told after every accepted chunk, so a percentage may
        come more than once). */
    virtual void mcuProgress (int percent) { (void) percent; }

    /** The firmware information the MCU stage read in update mode, before it is checked. */
    virtual void informationRead (const protocol::bootloader::FwInfo& info) { (void) info; }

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
