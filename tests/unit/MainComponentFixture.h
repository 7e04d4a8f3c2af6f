#pragma once

#include "device/DeviceManager.h"
#include "platform/LineSink.h"
#include "support/MessageLoop.h"
#include "unit/ComponentById.h"
#include "ui/MainComponent.h"
#include "ui/UpdaterWindow.h"
#include "ui/states/ConnectedAppState.h"
#include "ui/views/ConnectedDeviceInfoView.h"
#include "ui/views/MessageScreenView.h"
#include "update/DeviceIdentification.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

// The updater's window (MainComponent and its controller) off the desktop, on the test's message
// thread, over a device manager of the test's own. The device manager looks at an empty folder of virtual MIDI ports, so no amplifier is ever found, and its inputs would open
// only once at a time, as on Windows. Pages the window would open, its openings of the log folder
// and its requests to quit are recorded instead, and so are the lines it reports (the screen trace among them).

namespace windowunit
{
using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;

/** Clicks button at once, as a mouse click would, whether it shows or not. */
inline void press (juce::Button& button)
{
    button.onClick();
}

class MainComponentFixture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Read when each test's device manager makes its port backend.
        static const juce::File noPorts = juce::File::createTempFile ("orvik-no-ports");
        noPorts.createDirectory();
        ::setenv ("ORVIK_VIRTUAL_MIDI", noPorts.getFullPathName().toRawUTF8(), 1);
        ::setenv ("ORVIK_VIRTUAL_MIDI_EXCLUSIVE", "1", 1);
    }

    void SetUp() override
    {
        platform::setLineSink ([this] (platform::LineStream stream, const std::string& line)
                               {
                                   const std::lock_guard<std::mutex> lock (linesLock);

                                   if (stream == platform::LineStream::report)
                                       reportText += line + "\n";
                               });

        devices = std::make_unique<device::DeviceManager> (device::makeMidiPortBackendFromEnvironment());
        updater = std::make_unique<ui::UpdaterWindow> (*devices);
        component = &updater->component();
        window().setUrlLauncher ([this] (const juce::URL& url) { openedPages.push_back (url.toString (false)); });
        window().setQuitHandler ([this] { ++quitRequests; });
        window().setLogFolderOpener ([this] { ++logFolderOpenings; });
        runMessageLoopFor (50);
    }

    void TearDown() override
    {
        updater.reset();
        platform::setLineSink ({});
        devices->stopMonitoring();
        devices->setDevicesChangedCallback (nullptr);
        devices.reset();
    }

    ui::WindowController& window() { return updater->controller(); }

    /** The window's device manager. */
    device::DeviceManager& manager() { return *devices; }

    /** The connected state with its screen, with plan as what it offers to update, as an
        identification that found these rows shows it. */
    void showConnected (const juce::String& serial, const juce::String& mcu, const juce::String& bluetooth,
                        const update::UpdatePlan& plan, bool lastUpdateUnfinished = false, bool anotherAmplifierConnected = false)
    {
        update::Identification found;
        found.outcome = update::Identification::Outcome::updateDue;
        found.anotherAmplifierConnected = anotherAmplifierConnected;
        found.statusRead = true;
        found.inUpdateMode = lastUpdateUnfinished;
        found.serial = serial.toStdString();
        found.rows = { mcu.toStdString(), bluetooth.toStdString(), plan, lastUpdateUnfinished };

        window().setState (std::make_unique<ui::ConnectedAppState> ([found] (const update::StopCheck&) { return found; }));

        auto& connected = part<ui::ConnectedDeviceInfoView> ("connectedScreen");
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              return connected.isVisible() && connected.shownRows() == juce::StringArray { serial, mcu, bluetooth }
                                                     && ! window().getState().isBusy();
                                          },
                                          5000));
    }

    /** The report lines (standard output, one "\n" after each) since the last call, then forgets them. */
    std::string takeReportedLines()
    {
        const std::lock_guard<std::mutex> lock (linesLock);
        return std::exchange (reportText, {});
    }

    /** True when a click at this point of the window lands on the part with this component ID. */
    bool clickAt (juce::Point<int> point, const juce::String& id)
    {
        // Hit tests find only visible components; off the desktop the window itself is hidden.
        const bool wasVisible = component->isVisible();
        component->setVisible (true);
        const auto* hit = component->getComponentAt (point);
        component->setVisible (wasVisible);
        return hit == &part (id);
    }

    void click (juce::Button& button)
    {
        press (button);
        runMessageLoopFor (50);
    }

    /** Clicks the window's button with this component ID. */
    void click (const juce::String& buttonId) { click (button (buttonId)); }

    /** The window's part with this component ID (see MainComponent and the views). */
    template <typename Child = juce::Component>
    Child& part (const juce::String& id)
    {
        return testsupport::partWithId<Child> (*component, id);
    }

    juce::Button& button (const juce::String& id) { return part<juce::Button> (id); }

    /** The message screen: the initial, connecting and result screens. */
    ui::MessageScreenView& messageScreen() { return part<ui::MessageScreenView> ("messageScreen"); }
    ui::MessageToast& toast() { return part<ui::MessageToast> ("toast"); }

    std::unique_ptr<device::DeviceManager> devices; // before the window, which uses it
    std::unique_ptr<ui::UpdaterWindow> updater;
    ui::MainComponent* component = nullptr; // the updater's; gone with it
    std::vector<juce::String> openedPages;
    int quitRequests = 0;
    int logFolderOpenings = 0;

private:
    std::mutex linesLock;
    std::string reportText;
};
} // namespace windowunit
