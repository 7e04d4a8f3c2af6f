/*
 * Starts a program, hands its standard output on line by line from a reader thread, and waits for
 * the program or stops it. A pid above 0 stands for a child not yet collected; waitForExit() and
 * stop() set it to -1 after waitpid, so a collected child is not signalled later. Both then join
 * the reader, which delivers the last lines before they return.
 */
#include "ChildProcess.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench
{
ChildProcess::ChildProcess (const std::vector<std::string>& arguments, OutputLineHandler onOutputLine)
{
    std::vector<char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);

    if (argv.size() < 2)
        return;

    // Close-on-exec, so no other child inherits the pipe and holds its end of output open.
    int output[2] = { -1, -1 };
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);

    // The copy made on standard output does not keep close-on-exec, so it survives into the child.
    // Without a handler the child keeps the parent's standard output.
    if (onOutputLine && ::pipe2 (output, O_CLOEXEC) == 0)
        ::posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);

    if (::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;

    ::posix_spawn_file_actions_destroy (&actions);

    // The reader sees the end of output only when no write end is left open, this one included.
    if (output[1] >= 0)
        ::close (output[1]);

    if (output[0] >= 0)
    {
        if (pid > 0)
            reader = std::thread ([this, fd = output[0], onOutputLine] { readOutput (fd, onOutputLine); });
        else
            ::close (output[0]);
    }
}

ChildProcess::~ChildProcess() { stop(); }

void ChildProcess::readOutput (int fd, OutputLineHandler onOutputLine)
{
    std::array<char, 65536> buffer {};
    std::string line;

    for (;;)
    {
        const auto count = ::read (fd, buffer.data(), buffer.size());

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            break;

        // Taken once per read and before the handler runs, so lines that arrived together share
        // one time.
        const auto readAt = std::chrono::steady_clock::now();

        for (ssize_t i = 0; i < count; ++i)
        {
            if (buffer[static_cast<size_t> (i)] != '\n')
            {
                line += buffer[static_cast<size_t> (i)];
                continue;
            }

            // Reads of "ab" and "c\nd" give the line "abc"; "d" is kept for the next newline or
            // the end.
            onOutputLine (line, readAt);
            line.clear();
        }
    }

    if (! line.empty())
        onOutputLine (line, std::chrono::steady_clock::now());

    ::close (fd);
}

// False leaves the child running, and the call can be repeated.
bool ChildProcess::waitForExit (int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (pid > 0)
    {
        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            break;
        }

        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    if (reader.joinable())
        reader.join();

    return true;
}

// Blocks until the child has gone, so the child has to end on SIGTERM; calling it again does
// nothing.
void ChildProcess::stop()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
    }

    if (reader.joinable())
        reader.join();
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
            // Once one path is missing the others are not looked up in this pass; an empty list
            // succeeds at once.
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
