#include "ui/IdentificationToScreen.h"

#include "ui/MainComponent.h"
#include "ui/states/UpdateResultAppState.h"
#include "update/DeviceIdentification.h"

#include <iostream>
#include <memory>

namespace ui
{
void showIdentification (MainComponent& owner, const update::Identification& found)
{
    // Whatever follows, an amplifier found in update mode, or whose status was never read, is
    // never told to run its flash.
    owner.amplifier().setMayBeInUpdateMode (found.mayBeInUpdateMode());

    switch (found.outcome)
    {
        case update::Identification::Outcome::failed:
            std::cout << found.failure.context << std::endl;
            owner.setState (std::make_unique<UpdateResultAppState> (ResultReport::failure (found.failure.number())));
            return;

        case update::Identification::Outcome::wrongDevice:
            owner.setState (std::make_unique<UpdateResultAppState> (ResultReport::wrongDevice (found.model)));
            return;

        case update::Identification::Outcome::upToDate:
            owner.setState (std::make_unique<UpdateResultAppState> (ResultReport::upToDate()));
            return;

        case update::Identification::Outcome::updateDue:
            break;
    }

    owner.post ([&owner, serial = juce::String (found.serial), mcu = juce::String (found.rows.mcuText),
                 bluetooth = juce::String (found.rows.bluetoothText), plan = found.rows.plan,
                 unfinished = found.rows.lastUpdateUnfinished]
                { owner.showConnectedScreen (serial, mcu, bluetooth, plan, unfinished); });

    owner.amplifier().startWatching();
}
} // namespace ui
