#pragma once

#include <cstdint>
#include <string>

namespace platform
{
/** An exclusive lock on a file that one process at a time holds: while one object holds it, any
    other object on the same file, in this process or another, is told that it is held elsewhere.

    The system drops the lock when its holder goes, and also when the process ends however it
    ends (a crash or a kill included), so a lock never outlives its process and nobody has to
    clean up after one. The file itself stays; only whether it is locked counts.

    POSIX: flock on the file opened close-on-exec (children never inherit it). Windows:
    LockFileEx on a handle that is not inherited.
*/
class ProcessLock
{
public:
    enum class State
    {
        held,          ///< this object holds the lock
        heldElsewhere, ///< another holder has it now
        unavailable    ///< the file could not be opened or made (see failure())
    };

    /** Tries once, without waiting, to take the lock on the file at utf8Path, making the file
        when it is missing (its folder must exist). */
    explicit ProcessLock (const std::string& utf8Path);

    /** Lets the lock go, if held. */
    ~ProcessLock();

    ProcessLock (const ProcessLock&) = delete;
    ProcessLock& operator= (const ProcessLock&) = delete;

    State state() const noexcept { return outcome; }

    /** Why the file could not be used (the system's words); empty unless unavailable. */
    const std::string& failure() const noexcept { return reason; }

private:
    std::intptr_t handle = -1; ///< the open file (a descriptor, or a Windows handle); -1 for none
    State outcome = State::unavailable;
    std::string reason;
};
} // namespace platform
