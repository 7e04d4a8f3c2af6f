/*
 * Maps each identification outcome to what the window shows next. Three outcomes end in a result
 * screen and return at once; only updateDue leaves the switch, posts the connected screen with its
 * plan and then restarts monitoring. The update-mode mark is set before the branch, so it holds on
 * every path.
 */
#include "ui/IdentificationToScreen.h"

#include "platform/LineSink.h"
#include "ui/WindowController.h"
#include "ui/states/UpdateResultAppState.h"
#include "ui/views/ConnectedDeviceInfoView.h"
#include "update/DeviceIdentification.h"

#include <memory>

namespace ui
{
void showIdentification (WindowController& window, const update::Identification& found)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Whatever follows, an amplifier found in update mode, or whose status was never read, is
    // never told to run its flash.
    window.amplifier().setMayBeInUpdateMode (found.mayBeInUpdateMode());

    switch (found.outcome)
    {
        case update::Identification::Outcome::failed:
            platform::reportLine (found.failure.failureText());
            window.offerPlan (found.rows.plan); // nothing due: what was read, for the failure details
            window.setState (std::make_unique<UpdateResultAppState> (ResultReport::failure (found.failure)));
            return;

        case update::Identification::Outcome::wrongDevice:
            window.setState (std::make_unique<UpdateResultAppState> (ResultReport::wrongDevice (static_cast<int> (found.model))));
            return;

        case update::Identification::Outcome::upToDate:
            window.setState (std::make_unique<UpdateResultAppState> (ResultReport::upToDate()));
            return;

        case update::Identification::Outcome::updateDue:
            break;
    }

    // found is borrowed and may be gone when the posted call runs, so its values are copied in;
    // window is held by reference and has to outlive the call. Plan and screen change in one call,
    // so no click can fall between them.
    window.view().post ([&window, serial = juce::String (found.serial), mcu = juce::String (found.rows.mcuText),
                         bluetooth = juce::String (found.rows.bluetoothText), plan = found.rows.plan,
                         unfinished = found.rows.lastUpdateUnfinished, another = found.anotherAmplifierConnected]
                        {
                            window.offerPlan (plan);
                            auto& screens = window.view();
                            // The empty second field leaves the badge as it is.
                            screens.show<ConnectedDeviceInfoView> ({ Picture::amplifier, std::nullopt, screens.troubleshootingMode() },
                                                                   [&] (ConnectedDeviceInfoView& connected)
                                                                   { connected.showAmplifier (serial, mcu, bluetooth, unfinished, another); });
                        });

    window.amplifier().startMonitoring();
}
} // namespace ui
