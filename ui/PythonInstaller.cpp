#include "ui/PythonInstaller.h"

#include "platform/Platform.h"
#include "platform/LineSink.h"
#include "update/AmplifierLink.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace ui
{
namespace
{
constexpr int linkWaitMs = 30000;         // the link script gets this long to finish
constexpr int linkPollMs = 50;            // how often the link script is checked meanwhile
constexpr int installerPauseMs = 2000;    // one step of the installer's progress
constexpr int installerBoundMs = 150000;  // counted installer time after which it is killed
constexpr double installerStep = 0.023;   // progress per installer step
constexpr double progressCeiling = 0.99;  // 1.0 is left to the final step
constexpr juce::uint32 flowBudgetMs = 65000; // from the flow's start until the amplifier must be there
constexpr int waitPauseMs = 4000;         // one step of the wait for the amplifier

/** Starts arguments in process (replacing what it ran before); false when that is impossible. */
bool startProcess (juce::ChildProcess& process, const juce::StringArray& arguments)
{
    return platform::canExecute (arguments[0]) && process.start (arguments);
}

/** Waits briefly for a process whose output has ended (or that was killed) to be gone, so that
    it does not linger as a zombie until the updater quits. */
void collectExitStatus (juce::ChildProcess& process)
{
    process.waitForProcessToFinish (1000);
}

juce::String doShellScriptWithAdministratorPrivileges (const juce::String& command)
{
    return "do shell script \"" + appleScriptEscaped (command) + "\" with administrator privileges";
}

/** The path as one shell word: bare when it has nothing a shell would interpret, else quoted. */
juce::String shellWord (const juce::String& path)
{
    const bool plain = path.isNotEmpty()
                    && path.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-")
                    && ! path.startsWithChar ('-');
    return plain ? path : shellQuoted (path);
}
} // namespace

//==============================================================================
PythonInstallEnvironment::PythonInstallEnvironment()
    : millisecondCounter ([] { return juce::Time::getMillisecondCounter(); }),
      sleep ([] (int milliseconds) { juce::Thread::sleep (milliseconds); }),
      post ([] (std::function<void()> function) { juce::MessageManager::callAsync (std::move (function)); }),
      writeLine ([] (const juce::String& line) { platform::reportLine (line.toStdString()); }),
      systemPython ("/usr/bin/python"),
      linkedPython ("/usr/local/bin/python"),
      installerPackage (defaultInstallerPackage()),
      startTime (juce::Time::getMillisecondCounter())
{
}

// The amplifier hooks each hold a copy of the link: they only use the calls that go to the
// device manager (the window's update-mode flag is no business of theirs), and a copy held by
// value cannot go before the devices-changed callback, which stays installed after the task
// and outlives the window's link.
void PythonInstallEnvironment::useAmplifier (const update::AmplifierLink& amplifier)
{
    hasCurrentDevice = [link = amplifier]
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return link.isConnected();
    };
    setDevicesChangedCallback = [link = amplifier] (std::function<void()> callback) mutable
    {
        JUCE_ASSERT_MESSAGE_THREAD
        link.onAmplifiersChanged (std::move (callback));
    };
    startMonitoring = [link = amplifier]() mutable
    {
        JUCE_ASSERT_MESSAGE_THREAD
        link.startMonitoring();
    };
    stopMonitoring = [link = amplifier]() mutable
    {
        JUCE_ASSERT_MESSAGE_THREAD
        link.stopMonitoring();
    };
    scanAndConnect = [link = amplifier]() mutable
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return link.scanAndConnectFirst();
    };
}

juce::File PythonInstallEnvironment::defaultInstallerPackage()
{
    return juce::File::getSpecialLocation (juce::File::currentApplicationFile)
        .getChildFile ("Contents")
        .getChildFile ("Resources")
        .getChildFile ("python-2.7.18.pkg");
}

//==============================================================================
juce::String shellQuoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::String appleScriptEscaped (const juce::String& text)
{
    return text.replace ("\\", "\\\\").replace ("\"", "\\\"");
}

juce::String pythonLinkScript (const juce::File& systemPython, const juce::File& linkedPython)
{
    return doShellScriptWithAdministratorPrivileges ("sudo ln -s " + shellWord (systemPython.getFullPathName())
                                                     + " " + shellWord (linkedPython.getFullPathName()));
}

juce::String pythonInstallerScript (const juce::File& package)
{
    return doShellScriptWithAdministratorPrivileges ("sudo installer -pkg " + shellQuoted (package.getFullPathName())
                                                     + " -target /");
}

//==============================================================================
session::ResultCode installPython (PythonInstallEnvironment& environment)
{
    auto& env = environment;

    // Whether there is a current amplifier. The devices-changed callback connects on the message
    // thread while this worker waits, and the amplifier hooks are for the message thread only, so
    // the worker never calls them itself: the flag is refreshed on the message thread, through
    // hasCurrentDevice, whenever the callback has connected, and read here. One atomic bool is all the two threads
    // share; it lives as long as the callback, which stays installed after this task.
    auto deviceConnected = std::make_shared<std::atomic<bool>> (false);

    // Progress is only ever changed by this task during the flow, so it is tracked here rather
    // than read back from the view (which belongs to the message thread).
    double progress = env.initialProgress;
    const auto raiseProgress = [&] (double increment)
    {
        progress = std::min (progress + increment, progressCeiling);
        env.post ([sink = env.setProgress, value = progress]
                  {
                      if (sink)
                          sink (value);
                  });
    };

    // Our devices-changed callback, then monitoring; both on the message thread. The flag starts
    // from hasCurrentDevice there too, before the callback can fire.
    env.post ([deviceConnected,
               hasCurrentDevice = env.hasCurrentDevice,
               setCallback = env.setDevicesChangedCallback,
               startMonitoring = env.startMonitoring,
               scanAndConnect = env.scanAndConnect,
               writeLine = env.writeLine]
              {
                  setCallback ([deviceConnected, hasCurrentDevice, scanAndConnect, writeLine]
                               {
                                   if (scanAndConnect())
                                       writeLine ("Found device and connected!");

                                   deviceConnected->store (hasCurrentDevice());
                               });

                  deviceConnected->store (hasCurrentDevice());
                  startMonitoring();
              });

    juce::ChildProcess process; // reused for every command
    bool interpreterReady = false;

    // An interpreter in /usr/bin only needs a link in /usr/local/bin.
    if (env.systemPython.existsAsFile())
    {
        if (startProcess (process, { "osascript", "-e", pythonLinkScript (env.systemPython, env.linkedPython) }))
        {
            const auto began = env.millisecondCounter();

            while (process.isRunning() && env.millisecondCounter() - began < static_cast<juce::uint32> (linkWaitMs))
                env.sleep (linkPollMs);
        }
        else
        {
            env.writeLine ("Create symbolic link failed!");
        }

        if (env.linkedPython.existsAsFile())
        {
            juce::String version;

            if (startProcess (process, { env.linkedPython.getFullPathName(), "--version" }))
            {
                version = process.readAllProcessOutput(); // Python 2 writes its version to stderr, which is captured too
                collectExitStatus (process);
            }
            else
            {
                env.writeLine ("Check python version failed!");
            }

            if (version.startsWith ("Python 2.7"))
            {
                env.writeLine ("Python symbolic link created");
                interpreterReady = true;
            }
        }
    }

    auto result = session::ResultCode::ok;

    // Otherwise the bundled installer package, with administrator rights.
    if (! interpreterReady)
    {
        if (! startProcess (process, { "osascript", "-e", pythonInstallerScript (env.installerPackage) }))
        {
            env.writeLine ("Call installer script failed!");
            result = session::ResultCode::pythonInstallerNotStarted;
        }
        else
        {
            env.sleep (installerPauseMs);

            for (int counted = 0; process.isRunning() && counted < installerBoundMs; counted += installerPauseMs)
            {
                env.sleep (installerPauseMs);
                raiseProgress (installerStep);
            }

            if (process.isRunning())
            {
                process.kill();
                result = session::ResultCode::pythonInstallTimeout;
            }

            // The installer's own report decides, also for one that was still running at the bound.
            if (process.readAllProcessOutput().contains ("successful"))
            {
                env.writeLine ("Install python successfully");
                result = session::ResultCode::ok;
            }
            else
            {
                env.writeLine ("Install python failed");

                if (result == session::ResultCode::ok)
                    result = session::ResultCode::pythonInstallFailed;
            }

            collectExitStatus (process);
        }
    }

    // Wait for the amplifier until 65 s after the flow began; one step when that is already past.
    if (result == session::ResultCode::ok)
    {
        const auto elapsed = env.millisecondCounter() - env.startTime; // unsigned: survives the counter wrapping
        const int budget = static_cast<int> (elapsed <= flowBudgetMs ? flowBudgetMs - elapsed : static_cast<juce::uint32> (waitPauseMs));
        const int steps = budget / waitPauseMs;

        // Spread the rest of the bar over the steps; a budget shorter than one step fills it at once.
        const float rest = static_cast<float> (1.0 - progress);
        const float increment = steps > 0 ? rest / static_cast<float> (steps) : rest;

        if (! deviceConnected->load())
        {
            for (int counted = 0; counted < budget; counted += waitPauseMs)
            {
                env.sleep (waitPauseMs);
                raiseProgress (increment);

                if (deviceConnected->load())
                    break;
            }
        }

        result = deviceConnected->load() ? session::ResultCode::ok : session::ResultCode::pythonNoAmplifier;
    }

    // Monitoring off; the caller shows the result.
    env.post ([stopMonitoring = env.stopMonitoring] { stopMonitoring(); });
    return result;
}
} // namespace ui
