#pragma once

#include "device/TcpPortFolder.h"

#include <mutex>
#include <set>
#include <string>

namespace device
{
/** True when the virtual ports run in exclusive mode: ORVIK_VIRTUAL_MIDI_EXCLUSIVE is "1".
    Then an input already open in this process cannot be opened again until it is closed, as
    the Windows multimedia MIDI service refuses a second open of an input. */
inline bool exclusiveInputsRequested()
{
    return environmentVariable ("ORVIK_VIRTUAL_MIDI_EXCLUSIVE") == "1";
}

/** One virtual input held open in exclusive mode, named by the path of its port entry.

    While a claim on a path is held, every further claim on it in this process fails; the
    claim is let go when its holder destroys it, after the port's connection is closed.
*/
class InputClaim
{
public:
    explicit InputClaim (std::string entryPath) : path (std::move (entryPath))
    {
        const std::lock_guard<std::mutex> lock (registryMutex());
        held = registry().insert (path).second;
    }

    ~InputClaim()
    {
        if (! held)
            return;

        const std::lock_guard<std::mutex> lock (registryMutex());
        registry().erase (path);
    }

    InputClaim (const InputClaim&) = delete;
    InputClaim& operator= (const InputClaim&) = delete;

    /** False when another claim already held this path. */
    bool isHeld() const noexcept { return held; }

private:
    static std::mutex& registryMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::set<std::string>& registry()
    {
        static std::set<std::string> paths;
        return paths;
    }

    const std::string path;
    bool held = false;
};
} // namespace device
