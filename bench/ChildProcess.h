#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace bench
{
/** Called on the reader thread for every line a child writes to its standard output, without
    the line break, with the time the line was read. */
using OutputLineHandler = std::function<void (const std::string& line, std::chrono::steady_clock::time_point readAt)>;

/** A helper program run as a child process; stopped with SIGTERM and reaped when destroyed. */
class ChildProcess
{
public:
    /** Starts arguments[0] with the other arguments and the benchmark's environment. With a
        handler, the child's standard output is a pipe read line by line on a thread of its own
        (the child never stalls on a full pipe); without one, it is the benchmark's. */
    explicit ChildProcess (const std::vector<std::string>& arguments, OutputLineHandler onOutputLine = {});
    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool isRunning() const noexcept { return pid > 0; }

    /** Waits up to timeoutMs for the child to end by itself; on return with true its output
        has been handed over to the end. False: it still runs. */
    bool waitForExit (int timeoutMs);

    /** Sends SIGTERM and waits for the child to end (and its output to be read). */
    void stop();

private:
    void readOutput (int fd, OutputLineHandler onOutputLine);

    pid_t pid = -1;
    std::thread reader;
};

/** Waits until every path exists (the ports of a freshly started peer); false after timeoutMs. */
bool waitForPaths (const std::vector<std::string>& paths, int timeoutMs);
} // namespace bench
