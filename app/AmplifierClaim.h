#pragma once

#include "platform/ProcessLock.h"

namespace app
{
/** The claim that lets one updater at a time talk to the amplifiers: each console operation that
    reaches an amplifier holds it for its whole run, the window for its whole life. It is the lock
    on update::updaterLockFile() (platform::ProcessLock), which the system lets go when the
    process ends, however it ends. */
class AmplifierClaim
{
public:
    /** Takes the claim without waiting, or learns that another updater holds it. Makes the lock
        file's folder when it is missing. */
    AmplifierClaim();

    /** False only while another updater holds the claim. A lock file that cannot be made (a
        folder that cannot be written) does not keep this updater from the amplifier; only the
        run's log says so. */
    bool granted() const noexcept { return lock.state() != platform::ProcessLock::State::heldElsewhere; }

    /** What a refused console run says on standard error. */
    static constexpr const char* refusedLine = "Another Orvik GO Updater is already using the amplifier: close it and try again";

private:
    platform::ProcessLock lock;
};
} // namespace app
