/*
 * Claims the updater lock and logs when its state is unavailable.
 */
#include "app/AmplifierClaim.h"

#include "platform/LineSink.h"
#include "update/LogFolder.h"

namespace app
{
namespace
{
// Runs while the lock member is being initialised, so the folder exists before ProcessLock gets
// the path.
std::string lockFilePath()
{
    const auto file = update::updaterLockFile();
    file.getParentDirectory().createDirectory();
    return file.getFullPathName().toStdString();
}
} // namespace

AmplifierClaim::AmplifierClaim() : lock (lockFilePath())
{
    if (lock.state() == platform::ProcessLock::State::unavailable)
        platform::logLine ("No check for another updater: " + update::updaterLockFile().getFullPathName().toStdString() + ": " + lock.failure());
}
} // namespace app
