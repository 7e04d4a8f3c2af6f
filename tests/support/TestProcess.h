#pragma once

// Helpers for tests that run the real binaries: child processes with their output captured
// in a file, temporary folders, and the virtual amplifier as a fixture.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
inline std::string readFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

inline bool pathExists (const std::string& path)
{
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0;
}

/** Every run log (*.log) in folder, one after another; empty when there is none. */
inline std::string runLogsIn (const std::string& folder)
{
    std::string logs;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator (folder, error))
        if (entry.path().extension() == ".log")
            logs += readFile (entry.path().string());

    return logs;
}

/** A temporary folder, removed with everything in it when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/orvik-test-XXXXXX";

        if (::mkdtemp (pattern) == nullptr)
            throw std::runtime_error ("cannot create a temporary folder");

        path = pattern;
    }

    ~TemporaryFolder() { std::system (("rm -rf '" + path + "'").c_str()); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    std::string operator/ (const std::string& name) const { return path + "/" + name; }

    std::string path;
};

/** Where the processes the tests start write their run logs and update history unless a test
    chooses a folder (ORVIK_LOG_FOLDER): a folder of the system's temporary folder, one for each
    test process. The updater's lock on the amplifiers lives there too, so updaters of tests that
    run side by side never keep each other out. */
inline std::string testLogFolder()
{
    return (std::filesystem::temp_directory_path() / "orvik-test-logs" / std::to_string (::getpid())).string();
}

/** Called on a reader thread for every line a child writes to its standard output, without
    the line break, with the time the line was read. */
using OutputLineHandler = std::function<void (const std::string& line, std::chrono::steady_clock::time_point readAt)>;

/** A child process: its standard output and error go to a file (or, given errorFile, its
    standard error to a file of its own), or its standard output is read line by line. Its run
    logs go to testLogFolder() unless extraEnvironment chooses ORVIK_LOG_FOLDER. */
class ChildProcess
{
public:
    ChildProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                  const std::string& outputFile, const std::string& workingDirectory = {}, const std::string& errorFile = {})
        : outputPath (outputFile)
    {
        // The child changes directory (if asked) and redirects its output before running.
        const auto redirection = errorFile.empty() ? std::string ("2>&1") : std::string ("2>\"$ERR\"");
        std::vector<std::string> shellArguments { "/bin/sh", "-c", "cd \"$1\" 2>/dev/null; shift; exec \"$@\" >\"$OUT\" " + redirection, "sh",
                                                  workingDirectory.empty() ? "." : workingDirectory };
        shellArguments.insert (shellArguments.end(), arguments.begin(), arguments.end());

        auto environment = extraEnvironment;
        environment.push_back ("OUT=" + outputFile);
        environment.push_back ("ERR=" + errorFile);

        if (! spawn (shellArguments, environment, nullptr))
            throw std::runtime_error ("cannot start " + arguments.front());
    }

    /** Starts arguments[0] with the other arguments. With a handler, the child's standard output
        is a pipe read line by line on a thread of its own (the child never stalls on a full
        pipe); without one, and for its standard error, it is this process's. running() is
        false when it could not be started. Destroyed while it runs, it is ended with SIGTERM, so
        a virtual amplifier removes its sockets. */
    explicit ChildProcess (const std::vector<std::string>& arguments, OutputLineHandler onOutputLine = {},
                           const std::vector<std::string>& extraEnvironment = {})
        : signalAtEnd (SIGTERM)
    {
        // Close-on-exec, so no other child inherits the pipe and holds its end of output open.
        int pipeEnds[2] = { -1, -1 };
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);

        if (onOutputLine && ::pipe2 (pipeEnds, O_CLOEXEC) == 0)
            ::posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);

        const bool started = ! arguments.empty() && spawn (arguments, extraEnvironment, &actions);
        ::posix_spawn_file_actions_destroy (&actions);

        if (pipeEnds[1] >= 0)
            ::close (pipeEnds[1]);

        if (pipeEnds[0] >= 0 && started)
            reader = std::thread ([fd = pipeEnds[0], onOutputLine] { readLines (fd, onOutputLine); });
        else if (pipeEnds[0] >= 0)
            ::close (pipeEnds[0]);
    }

    ~ChildProcess()
    {
        if (running())
        {
            ::kill (pid, signalAtEnd);
            wait (5000);
        }

        if (reader.joinable())
            reader.join();
    }

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool running() const { return ! finished; }

    /** Waits for the process to end; false on time-out. When it ended, every line of its output
        has been handed to the line handler. */
    bool wait (int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! finished)
        {
            int status = 0;
            const auto result = ::waitpid (pid, &status, WNOHANG);

            if (result == pid)
            {
                finished = true;
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                break;
            }

            if (std::chrono::steady_clock::now() > deadline)
                return false;

            // A process whose lines are timed is waited for closely too.
            std::this_thread::sleep_for (std::chrono::milliseconds (reader.joinable() ? 1 : 20));
        }

        if (reader.joinable())
            reader.join();

        return true;
    }

    void signal (int signalNumber) const
    {
        if (! finished)
            ::kill (pid, signalNumber);
    }

    /** Ends it as SIGTERM does (a virtual amplifier removes its sockets) and waits for it. */
    void stop()
    {
        signal (SIGTERM);
        wait (5000);
    }

    /** What it wrote into its output file. */
    std::string output() const { return readFile (outputPath); }

    /** The process's id (where a shell started it, the shell replaced itself with the program). */
    pid_t processId() const { return pid; }

    int exitStatus = -1;

private:
    /** Starts arguments[0] with this process's environment, extraEnvironment and the test log
        folder; true when it runs. */
    bool spawn (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                const posix_spawn_file_actions_t* actions)
    {
        std::vector<std::string> environment;

        for (auto** entry = environ; *entry != nullptr; ++entry)
            environment.emplace_back (*entry);

        for (const auto& entry : extraEnvironment)
            environment.push_back (entry);

        // The updater's run logs and update history never go into the home of whoever runs the tests.
        const auto choosesLogFolder = [] (const std::string& entry) { return entry.rfind ("ORVIK_LOG_FOLDER=", 0) == 0; };

        if (std::none_of (environment.begin(), environment.end(), choosesLogFolder))
            environment.push_back ("ORVIK_LOG_FOLDER=" + testLogFolder());

        std::vector<char*> argv, envp;

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        for (const auto& entry : environment)
            envp.push_back (const_cast<char*> (entry.c_str()));

        argv.push_back (nullptr);
        envp.push_back (nullptr);

        if (::posix_spawn (&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
            return false;

        finished = false;
        return true;
    }

    static void readLines (int fd, const OutputLineHandler& onOutputLine)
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

            const auto readAt = std::chrono::steady_clock::now();

            for (ssize_t i = 0; i < count; ++i)
            {
                if (buffer[static_cast<size_t> (i)] != '\n')
                {
                    line += buffer[static_cast<size_t> (i)];
                    continue;
                }

                onOutputLine (line, readAt);
                line.clear();
            }
        }

        if (! line.empty())
            onOutputLine (line, std::chrono::steady_clock::now());

        ::close (fd);
    }

    int signalAtEnd = SIGKILL; ///< what the destructor sends a process still running
    pid_t pid = -1;
    bool finished = true;
    std::string outputPath;
    std::thread reader;
};

/** Polls condition every 20 ms until it holds or timeoutMs pass. */
template <typename Condition>
bool waitUntil (Condition&& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

/** True when both virtual MIDI ports named name are offered in folder. */
inline bool portsOffered (const std::string& folder, const std::string& name)
{
    return pathExists (folder + "/in/" + name) && pathExists (folder + "/out/" + name);
}

/** The virtual amplifier, run as its own process on a folder of virtual MIDI ports. */
class VirtualAmplifier
{
public:
    VirtualAmplifier (const std::string& emulatorPath, const std::string& portFolder, std::vector<std::string> options = {},
                      const std::string& portName = "Orvik GO")
        : name (portName), folder (portFolder), outputFile (portFolder + "/emulator-" + portName + ".log")
    {
        std::vector<std::string> arguments { emulatorPath, "--dir", portFolder, "--name", portName, "--trace" };
        arguments.insert (arguments.end(), options.begin(), options.end());
        process = std::make_unique<ChildProcess> (arguments, std::vector<std::string> {}, outputFile);
    }

    /** Stopped gracefully, so that it removes its sockets (a killed one would leave them). */
    ~VirtualAmplifier() { stop(); }

    VirtualAmplifier (const VirtualAmplifier&) = delete;
    VirtualAmplifier& operator= (const VirtualAmplifier&) = delete;

    /** Waits until both ports are offered. */
    bool waitUntilPlugged (int timeoutMs = 5000) const
    {
        return waitUntil ([this] { return portsOffered (folder, name); }, timeoutMs);
    }

    bool waitUntilUnplugged (int timeoutMs = 5000) const
    {
        return waitUntil ([this] { return ! pathExists (folder + "/in/" + name); }, timeoutMs);
    }

    /** Everything the amplifier printed with --trace so far. */
    std::string trace() const { return process->output(); }

    /** Stops it (as SIGTERM does) and waits for it to end. */
    void stop() { process->stop(); }

    void signal (int signalNumber) const { process->signal (signalNumber); }

    const std::string name, folder, outputFile;

private:
    std::unique_ptr<ChildProcess> process;
};

/** Counts the occurrences of needle in text. */
inline int countOf (const std::string& text, const std::string& needle)
{
    int count = 0;

    for (auto position = text.find (needle); position != std::string::npos; position = text.find (needle, position + needle.size()))
        ++count;

    return count;
}
} // namespace testsupport
