// The Python installation step, driven with stand-in osascript, sudo, installer and python
// scripts on a temporary PATH (the child processes are real), a fake clock whose sleeps take only
// a few real milliseconds, and a fake amplifier behind the device manager hooks.

#include "ui/PythonInstaller.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace
{
// The Python step's failure numbers, as the result screen shows them.
constexpr int pythonInstallTimeoutCode = session::codeNumber (session::ResultCode::pythonInstallTimeout);
constexpr int pythonInstallerNotStartedCode = session::codeNumber (session::ResultCode::pythonInstallerNotStarted);
constexpr int pythonInstallFailedCode = session::codeNumber (session::ResultCode::pythonInstallFailed);
constexpr int pythonNoAmplifierCode = session::codeNumber (session::ResultCode::pythonNoAmplifier);

/** Stand-in for the script runner: records its arguments, then runs the command inside
    'do shell script "..." with administrator privileges' with sh, after undoing the AppleScript
    escapes, as the real one would. Everything is exec'd, so killing it ends the whole chain. */
const char* const osascriptStandIn = R"sh(
printf '%s\n' "$@" >> "$LOGS/osascript.log"
[ "$1" = "-e" ] || exit 2
prefix='do shell script "'
suffix='" with administrator privileges'
command=${2#"$prefix"}
command=${command%"$suffix"}
[ "$command" != "$2" ] || exit 3
command=$(printf '%s' "$command" | sed -e 's/\\\(.\)/\1/g')
exec sh -c "exec $command"
)sh";

/** Stand-in for sudo: records the argument vector, one per line, then runs it. */
const char* const sudoStandIn = R"sh(
printf '%s\n' "$@" >> "$LOGS/sudo.log"
exec "$@"
)sh";

void writeScript (const juce::File& file, const std::string& logs, const std::string& body)
{
    file.getParentDirectory().createDirectory();
    std::ofstream (file.getFullPathName().toStdString()) << "#!/bin/sh\nLOGS='" << logs << "'\n" << body << "\n";
    ::chmod (file.getFullPathName().toRawUTF8(), 0755);
}

std::vector<std::string> readLines (const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file (path);

    for (std::string line; std::getline (file, line);)
        lines.push_back (line);

    return lines;
}

/** Sets an environment variable for the lifetime of the object. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const std::string& value) : name (variableName)
    {
        if (const char* previous = std::getenv (name))
        {
            saved = previous;
            hadValue = true;
        }

        ::setenv (name, value.c_str(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadValue)
            ::setenv (name, saved.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::string saved;
    bool hadValue = false;
};

/** A temporary world for one run: stand-in programs first on the PATH, interpreter and package
    paths in a temporary folder, a fake clock and a fake amplifier. */
class Rig
{
public:
    explicit Rig (const std::string& pathsBelow = {})
    {
        const juce::File root (folder.path);
        const auto place = pathsBelow.empty() ? root : root.getChildFile (pathsBelow);
        place.createDirectory();

        writeScript (bin.getChildFile ("osascript"), folder.path, osascriptStandIn);
        writeScript (bin.getChildFile ("sudo"), folder.path, sudoStandIn);

        env.systemPython = place.getChildFile ("usr/bin/python");
        env.linkedPython = place.getChildFile ("usr/local/bin/python");
        env.linkedPython.getParentDirectory().createDirectory();
        env.installerPackage = place.getChildFile ("Orvik GO Updater.app/Contents/Resources/python-2.7.18.pkg");
        env.installerPackage.create();

        env.millisecondCounter = [this] { return now.load(); };
        env.sleep = [this] (int milliseconds) { fakeSleep (milliseconds); };
        env.post = [] (std::function<void()> function) { function(); };
        env.writeLine = [this] (const juce::String& line)
        {
            const std::lock_guard<std::mutex> lock (linesMutex);
            lines.push_back (line.toStdString());
        };
        env.setProgress = [this] (double value) { progress.push_back (value); };
        env.startTime = now - 10000;

        env.hasCurrentDevice = [this] { return currentDevice; };
        env.setDevicesChangedCallback = [this] (std::function<void()> callback)
        {
            events.push_back ("set callback");
            devicesChanged = std::move (callback);
        };
        env.startMonitoring = [this]
        {
            events.push_back ("start monitoring");
            monitoring = true;
        };
        env.stopMonitoring = [this]
        {
            events.push_back ("stop monitoring");
            monitoring = false;
        };
        env.scanAndConnect = [this]
        {
            if (! amplifierPluggedIn)
                return false;

            currentDevice = true;
            return true;
        };
    }

    /** An interpreter in the system folder that reports version (on stderr, as Python 2 does). */
    void giveSystemPython (const std::string& version)
    {
        writeScript (env.systemPython, folder.path, "echo '" + version + "' >&2");
    }

    /** The system installer: marks that it ran, then runs body. */
    void giveInstaller (const std::string& body)
    {
        writeScript (bin.getChildFile ("installer"), folder.path, "touch \"$LOGS/installer-ran\"\n" + body);
    }

    void removeScriptRunner() { bin.getChildFile ("osascript").deleteFile(); }

    int run() { return session::codeNumber (installPython (env)); }

    bool installerRan() const { return testsupport::pathExists (folder / "installer-ran"); }
    std::vector<std::string> sudoCalls() const { return readLines (folder / "sudo.log"); }
    int pauses (int milliseconds) const
    {
        const auto found = pauseCounts.find (milliseconds);
        return found == pauseCounts.end() ? 0 : found->second;
    }

    std::vector<std::string> printedLines()
    {
        const std::lock_guard<std::mutex> lock (linesMutex);
        return lines;
    }

    testsupport::TemporaryFolder folder;
    juce::File bin { juce::File (folder.path).getChildFile ("bin") };
    ScopedEnvironmentVariable path { "PATH", bin.getFullPathName().toStdString() + ":/usr/bin:/bin" };
    ui::PythonInstallEnvironment env;

    std::atomic<juce::uint32> now { 1000000 };
    std::map<int, int> pauseCounts; // sleep length -> how often
    int waitPauses = 0;             // 4000 ms pauses so far
    int plugInAtWaitPause = 0;      // the amplifier is plugged in during this pause (0: never)
    bool tickOnMessageThread = false; // the monitoring tick comes from the message thread

    // The amplifier and the device manager, message thread only (except amplifierPluggedIn).
    std::atomic<bool> amplifierPluggedIn { false };
    bool currentDevice = false;
    bool monitoring = false;
    std::function<void()> devicesChanged;
    std::vector<std::string> events;
    std::vector<double> progress;

private:
    void fakeSleep (int milliseconds)
    {
        ++pauseCounts[milliseconds];

        // Short sleeps are the checks for the link script: the clock stays still there, so a wait
        // budget is exactly what a test sets, unless the script seems to hang.
        if (milliseconds >= 2000 || pauseCounts[milliseconds] > 2000)
            now += static_cast<juce::uint32> (milliseconds >= 2000 ? milliseconds : 30000);

        if (milliseconds == 4000 && ++waitPauses == plugInAtWaitPause)
            plugIn();

        // A little real time, so that the real child processes move on meanwhile.
        std::this_thread::sleep_for (std::chrono::milliseconds (std::min (milliseconds, 5)));
    }

    /** The amplifier appears and the monitoring timer notices: the devices-changed callback. */
    void plugIn()
    {
        amplifierPluggedIn = true;

        if (! tickOnMessageThread)
        {
            if (monitoring && devicesChanged)
                devicesChanged();
            return;
        }

        // As the device manager's timer does: the callback runs on the message thread, while
        // this worker carries on once the tick is over.
        std::atomic<bool> ticked { false };
        juce::MessageManager::callAsync ([this, &ticked]
                                         {
                                             EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());

                                             if (monitoring && devicesChanged)
                                                 devicesChanged();

                                             ticked = true;
                                         });

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        while (! ticked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ASSERT_TRUE (ticked) << "the monitoring tick never ran on the message thread";
    }

    std::mutex linesMutex;
    std::vector<std::string> lines;
};

const std::vector<std::string> monitoringOnThenOff { "set callback", "start monitoring", "stop monitoring" };

constexpr auto installerSucceeds = "echo 'installer: The install was successful.'";
constexpr auto installerFails = "echo 'installer: Error - the package path specified was invalid.'; exit 1";
constexpr auto installerHangsAfterSuccess = "echo 'installer: The install was successful.'; exec sleep 30";
constexpr auto installerHangs = "echo 'installer: Installing at base path /'; exec sleep 30";
constexpr int fullInstallerPauses = 76; // the first pause and 75 counted ones

//==============================================================================
struct OutcomeCase
{
    const char* name;
    const char* systemPython;  // what the interpreter in /usr/bin reports; null: there is none
    const char* installer;     // what the installer does; null: no script runner on the PATH
    bool alreadyConnected;     // an amplifier is the current device before the task starts
    int plugInAtWaitPause;     // the amplifier turns up during this 4000 ms pause (0: never)
    int result;
    std::vector<std::string> lines;
    bool installerRuns;
    int installerPauses;       // 2000 ms pauses; -1 where that depends on process timing
    int waitPauses;            // 4000 ms pauses
};

TEST (PythonInstallOutcome, EachRoadEndsWithItsResultLinesAndPauses)
{
    const std::vector<OutcomeCase> cases {
        { "link gives 2.7, amplifier already there", "Python 2.7.18", installerSucceeds, true, 0,
          0, { "Python symbolic link created" }, false, 0, 0 },
        { "link gives 2.7, amplifier plugged in while waiting", "Python 2.7.18", installerSucceeds, false, 3,
          0, { "Python symbolic link created", "Found device and connected!" }, false, 0, 3 },
        { "link gives 2.7, no amplifier by the end of the wait", "Python 2.7.18", installerSucceeds, false, 0,
          pythonNoAmplifierCode, { "Python symbolic link created" }, false, 0, 14 },
        { "linked interpreter of another version", "Python 3.11.2", installerSucceeds, true, 0,
          0, { "Install python successfully" }, true, -1, 0 },
        { "installer succeeds", nullptr, installerSucceeds, true, 0,
          0, { "Install python successfully" }, true, -1, 0 },
        { "installer ends without success", nullptr, installerFails, true, 0,
          pythonInstallFailedCode, { "Install python failed" }, true, -1, 0 },
        { "installer killed at the bound after reporting success", nullptr, installerHangsAfterSuccess, true, 0,
          0, { "Install python successfully" }, true, fullInstallerPauses, 0 },
        { "installer killed at the bound without success", nullptr, installerHangs, true, 0,
          pythonInstallTimeoutCode, { "Install python failed" }, true, fullInstallerPauses, 0 },
        { "no script runner", nullptr, nullptr, true, 0,
          pythonInstallerNotStartedCode, { "Call installer script failed!" }, false, 0, 0 },
        { "no script runner, interpreter present", "Python 2.7.18", nullptr, true, 0,
          pythonInstallerNotStartedCode, { "Create symbolic link failed!", "Call installer script failed!" }, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;

        if (c.systemPython != nullptr)
            rig.giveSystemPython (c.systemPython);

        if (c.installer != nullptr)
            rig.giveInstaller (c.installer);
        else
            rig.removeScriptRunner();

        rig.currentDevice = c.alreadyConnected;
        rig.plugInAtWaitPause = c.plugInAtWaitPause;

        EXPECT_EQ (rig.run(), c.result);
        EXPECT_EQ (rig.printedLines(), c.lines);
        EXPECT_EQ (rig.installerRan(), c.installerRuns);
        EXPECT_EQ (rig.pauses (4000), c.waitPauses);
        EXPECT_EQ (rig.events, monitoringOnThenOff);
        EXPECT_FALSE (rig.monitoring);

        if (c.installerPauses >= 0)
        {
            EXPECT_EQ (rig.pauses (2000), c.installerPauses);
        }

        for (const auto value : rig.progress)
            EXPECT_LE (value, 0.99);
    }
}

TEST (PythonInstallOutcome, LinkPathRunsOnlyTheLinkAndLeavesAWorkingLink)
{
    Rig rig;
    rig.giveSystemPython ("Python 2.7.18");
    rig.giveInstaller (installerSucceeds);
    rig.currentDevice = true;

    ASSERT_EQ (rig.run(), 0);

    const std::vector<std::string> link { "ln", "-s", rig.env.systemPython.getFullPathName().toStdString(),
                                          rig.env.linkedPython.getFullPathName().toStdString() };
    EXPECT_EQ (rig.sudoCalls(), link);
    EXPECT_TRUE (rig.env.linkedPython.isSymbolicLink());
    EXPECT_TRUE (rig.progress.empty());
}

TEST (PythonInstallOutcome, InstallerGetsThePackageWithAdministratorRights)
{
    Rig rig;
    rig.giveInstaller (installerSucceeds);
    rig.currentDevice = true;

    ASSERT_EQ (rig.run(), 0);

    const std::vector<std::string> install { "installer", "-pkg", rig.env.installerPackage.getFullPathName().toStdString(),
                                             "-target", "/" };
    EXPECT_EQ (rig.sudoCalls(), install);

    const auto scriptRunnerArguments = readLines (rig.folder / "osascript.log");
    ASSERT_EQ (scriptRunnerArguments.size(), 2u);
    EXPECT_EQ (scriptRunnerArguments[0], "-e");
}

//==============================================================================
TEST (PythonInstallProgress, RisesBy0023Per2SecondsAndStopsAt099)
{
    Rig rig;
    rig.giveInstaller (installerHangsAfterSuccess);

    // No amplifier: the 152 s of the installer leave only the single last pause of the wait.
    EXPECT_EQ (rig.run(), pythonNoAmplifierCode);

    ASSERT_EQ (rig.progress.size(), 75u + 1u);

    for (size_t i = 0; i < 75; ++i)
        EXPECT_NEAR (rig.progress[i], std::min (0.023 * static_cast<double> (i + 1), 0.99), 1e-9) << "step " << i;

    EXPECT_NEAR (rig.progress[42], 0.989, 1e-9);
    EXPECT_DOUBLE_EQ (rig.progress[43], 0.99);
    EXPECT_DOUBLE_EQ (rig.progress.back(), 0.99);
    EXPECT_EQ (rig.pauses (4000), 1);
}

struct WaitCase
{
    juce::uint32 flowStartedMsAgo; // when step 4 begins
    int pauses;
    double step;                   // progress per pause, before the 0.99 ceiling
};

TEST (PythonInstallWait, SpreadsTheRestOfTheBarOverWhatIsLeftOf65Seconds)
{
    const std::vector<WaitCase> cases {
        { 10000, 14, 1.0 / 13.0 }, // 55000 ms left: 13 whole steps, the 14th pause reaches the budget
        { 57000, 2, 0.5 },
        { 61500, 1, 1.0 },         // under one step left: one pause, then the bar stands at 0.99
        { 63000, 1, 1.0 },
        { 64999, 1, 1.0 },
        { 65000, 0, 0.0 },         // nothing left
        { 100000, 1, 1.0 },        // long past: a single step
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flowStartedMsAgo);
        Rig rig;
        rig.giveSystemPython ("Python 2.7.18");
        rig.env.startTime = rig.now - c.flowStartedMsAgo;

        EXPECT_EQ (rig.run(), pythonNoAmplifierCode);
        EXPECT_EQ (rig.pauses (4000), c.pauses);
        ASSERT_EQ (rig.progress.size(), static_cast<size_t> (c.pauses));

        for (size_t i = 0; i < rig.progress.size(); ++i)
            EXPECT_NEAR (rig.progress[i], std::min (c.step * static_cast<double> (i + 1), 0.99), 1e-6) << "pause " << i;
    }
}

TEST (PythonInstallWait, StartsFromWhereTheInstallerLeftTheBar)
{
    Rig rig;
    rig.env.initialProgress = 0.5;
    rig.giveSystemPython ("Python 2.7.18");
    rig.env.startTime = rig.now - 57000; // two steps: 0.25 each

    EXPECT_EQ (rig.run(), pythonNoAmplifierCode);
    ASSERT_EQ (rig.progress.size(), 2u);
    EXPECT_NEAR (rig.progress[0], 0.75, 1e-6);
    EXPECT_DOUBLE_EQ (rig.progress[1], 0.99);
}

TEST (PythonInstallWait, CounterWrappingDoesNotLengthenTheWait)
{
    Rig rig;
    rig.now = 5000; // the millisecond counter wrapped 55 s after the flow began
    rig.env.startTime = static_cast<juce::uint32> (5000 - 55000);
    rig.giveSystemPython ("Python 2.7.18");

    EXPECT_EQ (rig.run(), pythonNoAmplifierCode);
    EXPECT_EQ (rig.pauses (4000), 3); // 10000 ms left
}

//==============================================================================
/** A folder name that breaks naive quoting in both the shell and AppleScript. */
const std::string hostileFolder = "it's \"odd\" \\ $(touch pwned) ; touch pwned2 & `touch pwned3`";

/** Runs with the child processes' working folder in the temporary folder, so that anything the
    hostile name manages to execute leaves its files there. */
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

private:
    juce::File previous { juce::File::getCurrentWorkingDirectory() };
};

void expectNothingInjected (const Rig& rig)
{
    for (const auto* name : { "pwned", "pwned2", "pwned3" })
        EXPECT_FALSE (testsupport::pathExists (rig.folder / name)) << name;
}

TEST (PythonInstallQuoting, PackagePathReachesTheInstallerAsOneArgument)
{
    Rig rig (hostileFolder);
    const ScopedWorkingDirectory inFolder (juce::File (rig.folder.path));
    rig.giveInstaller (installerSucceeds);
    rig.currentDevice = true;

    ASSERT_TRUE (rig.env.installerPackage.existsAsFile());
    EXPECT_EQ (rig.run(), 0);

    const std::vector<std::string> install { "installer", "-pkg", rig.env.installerPackage.getFullPathName().toStdString(),
                                             "-target", "/" };
    EXPECT_EQ (rig.sudoCalls(), install);
    expectNothingInjected (rig);
}

TEST (PythonInstallQuoting, InterpreterPathsReachTheLinkAsTwoArguments)
{
    Rig rig (hostileFolder);
    const ScopedWorkingDirectory inFolder (juce::File (rig.folder.path));
    rig.giveSystemPython ("Python 2.7.18");
    rig.giveInstaller (installerSucceeds);
    rig.currentDevice = true;

    EXPECT_EQ (rig.run(), 0);

    const std::vector<std::string> link { "ln", "-s", rig.env.systemPython.getFullPathName().toStdString(),
                                          rig.env.linkedPython.getFullPathName().toStdString() };
    EXPECT_EQ (rig.sudoCalls(), link);
    EXPECT_EQ (rig.printedLines(), std::vector<std::string> { "Python symbolic link created" });
    expectNothingInjected (rig);
}

TEST (PythonInstallQuoting, OrdinaryPathsGiveThePlainScripts)
{
    EXPECT_EQ (ui::pythonLinkScript (juce::File ("/usr/bin/python"), juce::File ("/usr/local/bin/python")),
               "do shell script \"sudo ln -s /usr/bin/python /usr/local/bin/python\" with administrator privileges");
    EXPECT_EQ (ui::pythonInstallerScript (juce::File ("/Applications/Orvik GO Updater.app/Contents/Resources/python-2.7.18.pkg")),
               "do shell script \"sudo installer -pkg '/Applications/Orvik GO Updater.app/Contents/Resources/python-2.7.18.pkg'"
               " -target /\" with administrator privileges");
}

TEST (PythonInstallQuoting, QuotesAndBackslashesAreEscaped)
{
    EXPECT_EQ (ui::shellQuoted ("it's"), "'it'\\''s'");
    EXPECT_EQ (ui::shellQuoted (""), "''");
    EXPECT_EQ (ui::appleScriptEscaped ("a\\\"b"), "a\\\\\\\"b");
}

//==============================================================================
TEST (PythonInstallThreads, AmplifierConnectedOnTheMessageThreadEndsTheWorkersWait)
{
    Rig rig;
    rig.env.post = ui::PythonInstallEnvironment().post; // the real juce::MessageManager::callAsync
    rig.tickOnMessageThread = true;
    rig.giveSystemPython ("Python 2.7.18");
    rig.plugInAtWaitPause = 2;

    std::atomic<bool> finished { false };
    int result = 1;
    std::thread worker ([&]
                        {
                            result = rig.run();
                            finished = true;
                        });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! finished && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    worker.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the calls posted last

    EXPECT_EQ (result, 0);
    EXPECT_EQ (rig.pauses (4000), 2);
    EXPECT_EQ (rig.printedLines(), (std::vector<std::string> { "Python symbolic link created", "Found device and connected!" }));
    EXPECT_EQ (rig.events, monitoringOnThenOff);
    ASSERT_EQ (rig.progress.size(), 2u);
    EXPECT_NEAR (rig.progress[1], 2.0 / 13.0, 1e-6);
}
} // namespace
