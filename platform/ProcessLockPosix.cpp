#include "platform/ProcessLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
ProcessLock::ProcessLock (const std::string& utf8Path)
{
    const auto descriptor = ::open (utf8Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (descriptor < 0)
    {
        reason = std::strerror (errno);
        return;
    }

    // flock belongs to this open file: a second open of the same file, even in this process,
    // does not share it.
    int locked = 0;

    do
        locked = ::flock (descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);

    if (locked == 0)
    {
        handle = descriptor;
        outcome = State::held;
        return;
    }

    const auto error = errno;
    ::close (descriptor);

    if (error == EWOULDBLOCK)
    {
        outcome = State::heldElsewhere;
        return;
    }

    reason = std::strerror (error);
}

ProcessLock::~ProcessLock()
{
    if (handle >= 0)
        ::close (static_cast<int> (handle)); // closing the file lets the lock go
}
} // namespace platform
