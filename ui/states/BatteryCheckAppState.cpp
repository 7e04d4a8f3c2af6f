/*
 * Puts a battery reading between the click that asks for an update and the update run. enter
 * starts the reading on a worker thread, and the call which that thread posts either sets the
 * updating state or goes to showWarning. The plan given to the constructor is handed on unchanged
 * by both ways into the run. warningShown joins the two halves: until showWarning sets it, clicked
 * drops what it receives.
 */
#include "ui/states/BatteryCheckAppState.h"

#include "device/DeviceManager.h"
#include "ui/WindowController.h"
#include "ui/states/ConnectedAppState.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "ui/views/MessageScreenView.h"

#include <utility>

namespace ui
{
BatteryCheckAppState::BatteryCheckAppState (const update::UpdatePlan& updatePlan, ReadBattery readBattery)
    : plan (updatePlan), read (std::move (readBattery))
{
}

juce::String BatteryCheckAppState::warningTitle()
{
    return "Battery Low";
}

juce::String BatteryCheckAppState::warningText (const juce::String& voltage)
{
    return "The Orvik GO's battery is at " + voltage + ".\n Charge it before you update: if it turns off\n during the update,"
                                                       " it must be updated again.";
}

void BatteryCheckAppState::enter (WindowController& window)
{
    completion = StateCompletion (window);
    // A copy, so that the fallback can be filled in below and the task can own its function while
    // the member stays as it was given.
    auto readNow = read;

    if (! readNow)
        readNow = [&amplifier = window.amplifier()]
        {
            // Looked up on the task's thread when the reading begins, not on entry. Without a
            // device, a default BatteryCheck takes the same low() test as a real reading.
            const auto device = amplifier.devices().currentDeviceShared();
            return device != nullptr ? update::checkBattery (*device) : update::BatteryCheck {};
        };

    task.start ([this, readNow]
                {
                    const auto battery = readNow();

                    completion.post ([this, battery] (WindowController& current)
                                     {
                                         // Uses setState because the task may still be returning
                                         // from post, and requestState ignores a change while the
                                         // state is busy.
                                         if (battery.low())
                                             showWarning (current, battery);
                                         else
                                             current.setState (std::make_unique<FirmwareUpdatingAppState> (plan));
                                     });
                });
}

void BatteryCheckAppState::showWarning (WindowController& window, const update::BatteryCheck& battery)
{
    warningShown = true;
    // The text is captured by value, so the callback does not depend on the battery reference.
    window.view().show<MessageScreenView> ({ Picture::amplifier, BadgeKind::error, false },
                                           [voltage = juce::String (battery.voltageText())] (MessageScreenView& message)
                                           {
                                               message.showMessage (warningTitle(), warningText (voltage), "Update Anyway",
                                                                    MessageScreenView::ExtraButtons::goBack);
                                           });
}

void BatteryCheckAppState::clicked (Control control, WindowController& window)
{
    if (! warningShown)
        return; // the connected screen stays while the battery is read; its clicks wait

    switch (control)
    {
        case Control::action: window.requestState (std::make_unique<FirmwareUpdatingAppState> (plan)); break;
        case Control::goBack: window.requestState (std::make_unique<ConnectedAppState>()); break;
        default: AppState::clicked (control, window); break;
    }
}
} // namespace ui
