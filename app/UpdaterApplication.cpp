#include "app/UpdaterApplication.h"

#include "app/CommandLineDispatch.h"
#include "platform/LineSink.h"
#include "platform/Platform.h"
#include "device/DeviceManager.h"
#include "ui/Fonts.h"
#include "ui/UpdaterWindow.h"

namespace app
{
UpdaterApplication::~UpdaterApplication()
{
    mainWindow = nullptr;
}

void UpdaterApplication::initialise (const juce::String&)
{
    runLogging = std::make_unique<RunLogging> (getApplicationName(), getApplicationVersion(), platform::commandLineArguments());
    const auto runLogFile = runLogging->log() != nullptr ? runLogging->log()->file() : juce::File();

    // An option runs its operation to completion right here; the quit posted afterwards ends
    // the process before the message loop would start.
    if (runConsoleCommand (platform::commandLineArguments(), runLogFile))
    {
        quit();
        return;
    }

    claim = std::make_unique<AmplifierClaim>();
    auto startCheck = session::OperationResult::success();

    if (! claim->granted())
    {
        platform::reportFailureLine (AmplifierClaim::refusedLine);
        startCheck = session::OperationResult::failure (session::ResultCode::anotherUpdaterRunning);
    }

    ui::initialiseFonts();
    devices = std::make_unique<device::DeviceManager> (device::makeMidiPortBackendFromEnvironment(), &discoveryLines);
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *devices, startCheck, runLogFile);
}

void UpdaterApplication::shutdown()
{
    mainWindow = nullptr;
    ui::releaseFonts(); // nothing uses them once the window is gone

    // Close the ports while the framework is still alive, whatever ended the program.
    if (devices != nullptr)
    {
        devices->stopMonitoring();
        devices->disconnect();
        devices = nullptr;
    }

    claim = nullptr;

    // The log is closed; on Windows the process then ends here, before the system's MIDI driver
    // is unloaded.
    runLogging = nullptr;
    platform::endProcess();
}

//==============================================================================
UpdaterApplication::MainWindow::MainWindow (const juce::String& name, device::DeviceManager& devices,
                                            const session::OperationResult& startCheck, const juce::File& runLogFile)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons),
      updater (devices, &runLines, startCheck, runLogFile)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&updater.component(), true);
    setResizable (true, true);

    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds())->userArea;
    setTopLeftPosition (area.getX() + area.getWidth() / 2 - getWidth() / 2,
                        area.getY() + area.getHeight() / 2 - getHeight() / 2);

    setName ("Orvik GO Firmware Updater");
    setVisible (true);
}

UpdaterApplication::MainWindow::~MainWindow()
{
    // The content goes with the updater's window, after the frame has let go of it.
    clearContentComponent();
}

void UpdaterApplication::MainWindow::closeButtonPressed()
{
    // The window decides: it asks first during an update run, and otherwise says goodbye to the
    // amplifier, lets it go and quits (through its quit handler, which quits the application).
    updater.component().closeRequested();
}
} // namespace app
