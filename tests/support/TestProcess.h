#pragma once

// Helpers for tests that run the real binaries: child processes with their output captured
// in a file, temporary folders, and the virtual amplifier as a fixture.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

/** A child process whose standard output and error go to a file, or, given errorFile, its
    standard error to a file of its own. */
class ChildProcess
{
public:
    ChildProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                  const std::string& outputFile, const std::string& workingDirectory = {}, const std::string& errorFile = {})
        : outputPath (outputFile)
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

        // The child changes directory (if asked) and redirects its output before running.
        const auto redirection = errorFile.empty() ? std::string ("2>&1") : std::string ("2>\"$ERR\"");
        std::vector<std::string> shellArguments { "/bin/sh", "-c", "cd \"$1\" 2>/dev/null; shift; exec \"$@\" >\"$OUT\" " + redirection, "sh",
                                                  workingDirectory.empty() ? "." : workingDirectory };
        shellArguments.insert (shellArguments.end(), arguments.begin(), arguments.end());

        std::vector<char*> shellArgv;

        for (const auto& argument : shellArguments)
            shellArgv.push_back (const_cast<char*> (argument.c_str()));

        shellArgv.push_back (nullptr);

        const auto outEntry = "OUT=" + outputFile;
        const auto errEntry = "ERR=" + errorFile;
        envp.insert (envp.end() - 1, const_cast<char*> (outEntry.c_str()));
        envp.insert (envp.end() - 1, const_cast<char*> (errEntry.c_str()));

        if (::posix_spawn (&pid, "/bin/sh", nullptr, nullptr, shellArgv.data(), envp.data()) != 0)
            throw std::runtime_error ("cannot start " + arguments.front());
    }

    ~ChildProcess()
    {
        if (running())
        {
            ::kill (pid, SIGKILL);
            wait (5000);
        }
    }

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool running() const { return ! finished; }

    /** Waits for the process to end; false on time-out. */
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

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return true;
    }

    void signal (int signalNumber) const
    {
        if (! finished)
            ::kill (pid, signalNumber);
    }

    std::string output() const { return readFile (outputPath); }

    /** The process's id (the shell that started it replaced itself with the program). */
    pid_t processId() const { return pid; }

    int exitStatus = -1;

private:
    pid_t pid = -1;
    bool finished = false;
    std::string outputPath;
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
        return waitUntil ([this] { return pathExists (folder + "/in/" + name) && pathExists (folder + "/out/" + name); },
                          timeoutMs);
    }

    bool waitUntilUnplugged (int timeoutMs = 5000) const
    {
        return waitUntil ([this] { return ! pathExists (folder + "/in/" + name); }, timeoutMs);
    }

    /** Everything the amplifier printed with --trace so far. */
    std::string trace() const { return process->output(); }

    /** Stops it (as SIGTERM does) and waits for it to end. */
    void stop()
    {
        if (process->running())
        {
            process->signal (SIGTERM);
            process->wait (5000);
        }
    }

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
