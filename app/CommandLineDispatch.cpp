#include "app/CommandLineDispatch.h"

#include "app/AmplifierClaim.h"
#include "app/ConsoleOperations.h"
#include "app/DiscoveryLines.h"
#include "platform/InterruptCatcher.h"
#include "platform/LineSink.h"
#include "platform/Platform.h"
#include "device/DeviceManager.h"

#include <iostream>
#include <stdexcept>

namespace app
{
ConsoleCommand consoleCommandFor (const juce::StringArray& arguments)
{
    static const std::pair<const char*, ConsoleCommand> options[] = {
        { "--path", ConsoleCommand::path },       { "--reset", ConsoleCommand::reset },
        { "--bt", ConsoleCommand::bt },           { "--python", ConsoleCommand::python },
        { "--version", ConsoleCommand::version }, { "--battery", ConsoleCommand::battery },
    };

    const auto first = arguments.isEmpty() ? juce::String() : arguments[0];

    for (const auto& [option, command] : options)
        if (first == option)
            return command;

    return ConsoleCommand::none;
}

/** The full path of the image named on the command line: relative names resolve against the
    working directory, and a missing name stays empty so that loading it fails. */
static std::string imagePathArgument (const juce::StringArray& arguments)
{
    // Indexing a juce::StringArray past its end gives an empty string, so "--path" with nothing
    // after it is no out-of-range access.
    const auto name = arguments[1];

    if (name.isEmpty())
        return {};

    return juce::File::getCurrentWorkingDirectory().getChildFile (name).getFullPathName().toStdString();
}

bool runConsoleCommand (const juce::StringArray& arguments, const juce::File& runLogFile)
{
    const auto command = consoleCommandFor (arguments);

    if (command == ConsoleCommand::none)
        return false;

    platform::attachParentConsoleIfNoOutput();

    // Ctrl+C ends a console run at once, except during an update, which catches it itself.
    platform::endProcessOnInterrupt();

    if (command == ConsoleCommand::python)
    {
        std::cout << "Don't need to install Python in Windows" << std::endl;
        return true;
    }

    // Nothing of this run reaches any amplifier while another updater talks to one.
    const AmplifierClaim claim;

    if (! claim.granted())
    {
        platform::reportFailureLine (AmplifierClaim::refusedLine);
        return true;
    }

    DiscoveryLines discoveryLines;
    device::DeviceManager devices (device::makeMidiPortBackendFromEnvironment(), &discoveryLines);

    try
    {
        switch (command)
        {
            case ConsoleCommand::path:
                runFirmwareUpdateFromFile (devices, imagePathArgument (arguments), runLogFile);
                break;
            case ConsoleCommand::reset:   runFactoryReset (devices); break;
            case ConsoleCommand::bt:      runBluetoothUpdate (devices, runLogFile); break;
            case ConsoleCommand::version: printDeviceVersions (devices); break;
            case ConsoleCommand::battery: printBatteryStatus (devices); break;
            case ConsoleCommand::python:
            case ConsoleCommand::none:
                break;
        }
    }
    catch (const std::exception& error)
    {
        // A console run ends with a report, never with an escaped exception.
        std::cout << "Operation failed: " << error.what() << std::endl;
        devices.disconnect();
    }

    return true;
}
} // namespace app
