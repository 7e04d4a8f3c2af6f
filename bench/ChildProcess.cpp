#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace bench
{
ChildProcess::ChildProcess (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);

    if (argv.size() < 2 || ::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        pid = -1;
}

ChildProcess::~ChildProcess() { stop(); }

void ChildProcess::stop()
{
    if (pid <= 0)
        return;

    ::kill (pid, SIGTERM);
    int status = 0;
    ::waitpid (pid, &status, 0);
    pid = -1;
}

bool waitForPaths (const std::vector<std::string>& paths, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        bool all = true;

        for (const auto& path : paths)
        {
            struct stat info {};
            all = all && ::stat (path.c_str(), &info) == 0;
        }

        if (all)
            return true;

        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}
} // namespace bench
