#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace bench
{
/** A helper program run as a child process; stopped with SIGTERM and reaped when destroyed. */
class ChildProcess
{
public:
    /** Starts arguments[0] with the other arguments and the benchmark's environment. */
    explicit ChildProcess (const std::vector<std::string>& arguments);
    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool isRunning() const noexcept { return pid > 0; }

    /** Sends SIGTERM and waits for the child to end. */
    void stop();

private:
    pid_t pid = -1;
};

/** Waits until every path exists (the ports of a freshly started peer); false after timeoutMs. */
bool waitForPaths (const std::vector<std::string>& paths, int timeoutMs);
} // namespace bench
