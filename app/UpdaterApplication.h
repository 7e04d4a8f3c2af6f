#pragma once

#include "app/AmplifierClaim.h"
#include "app/DiscoveryLines.h"
#include "app/UpdateRunLines.h"
#include "app/RepaintPump.h"
#include "app/RunLogging.h"
#include "device/DeviceManager.h"
#include "session/OperationResult.h"
#include "ui/UpdaterWindow.h"
#include "update/UpdaterVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace app
{
/** The updater: a console tool when started with one of its options, a window otherwise.

    For the window it makes the device manager, over the MIDI port backend the environment asks
    for, and hands it to the window; it goes after the window. The window holds the claim on the
    amplifiers (AmplifierClaim) for its whole life; while another updater holds it, the window
    shows so and reaches no amplifier. A console run makes its own device manager and claim
    (runConsoleCommand). */
class UpdaterApplication : public juce::JUCEApplication
{
public:
    UpdaterApplication() = default;
    ~UpdaterApplication() override;

    const juce::String getApplicationName() override { return update::updaterName; }
    const juce::String getApplicationVersion() override { return update::updaterVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

    /** The main window frame; its content is the updater's window (ui::UpdaterWindow). */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        /** startCheck: see ui::WindowController's constructor. */
        MainWindow (const juce::String& name, device::DeviceManager& devices, const session::OperationResult& startCheck,
                    const juce::File& runLogFile);
        ~MainWindow() override;

        /** Hands the close to the content: it asks first during an update run; otherwise it
            leaves a connected amplifier in normal mode, disconnects and quits. */
        void closeButtonPressed() override;

    private:
        UpdateRunLines runLines; // before the window, whose runs it hears
        ui::UpdaterWindow updater;
        RepaintPump repaintPump { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<RunLogging> runLogging; // first in, last out: the window's lines go to the log too
    std::unique_ptr<AmplifierClaim> claim;  // held until the ports are closed
    DiscoveryLines discoveryLines;                  // before the manager, which tells it every scan
    std::unique_ptr<device::DeviceManager> devices; // before the window, which uses it
    std::unique_ptr<MainWindow> mainWindow;
};
} // namespace app
