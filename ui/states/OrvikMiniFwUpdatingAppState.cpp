#include "ui/states/OrvikMiniFwUpdatingAppState.h"

#include "device/DeviceManager.h"
#include "ui/MainComponent.h"
#include "ui/states/UpdateResultAppState.h"
#include "update/FirmwareUpdateSession.h"

#include <exception>
#include <iostream>

void OrvikMiniFwUpdatingAppState::enter (MainComponent& owner)
{
    bleListener = std::make_unique<AsnycBLEEventListener> (&owner);
    qm::DeviceManager::getInstance().stopMonitoring();
    owner.post ([&owner] { owner.showUpdateProgressScreen(); });

    // A row whose text holds "->" is due for an update.
    const auto& rows = owner.getConnectedView().infoRows;
    const bool mcuDue = rows[ConnectedDeviceInfoView::mcuFirmwareRow]->getValue().contains ("->");
    const bool bluetoothDue = rows[ConnectedDeviceInfoView::bluetoothFirmwareRow]->getValue().contains ("->");

    completion = StateCompletion (owner);
    environment = UpdateRunEnvironment::forWindow (completion, *bleListener, stopFlag);

    task.start ([this, mcuDue, bluetoothDue]
                {
                    int result = updateRunFailedCode;

                    try
                    {
                        result = runUpdate (environment, mcuDue, bluetoothDue);
                    }
                    catch (const std::exception& error)
                    {
                        // The window must not stay on the progress screen: report it as a failure.
                        std::cout << "Update failed: " << error.what() << std::endl;
                    }

                    // The last action of the task.
                    completion.post ([result] (MainComponent& component) { finish (component, result); });
                });
}

void OrvikMiniFwUpdatingAppState::finish (MainComponent& owner, int result)
{
    // A write that stopped midway leaves an image the amplifier must not be told to run.
    if (result == qm::FirmwareUpdateSession::flashWriteFailed || result == updateRunStoppedCode)
        owner.setAmplifierImageIncomplete (true);

    const bool updated = result == 0;
    owner.setState (std::make_unique<UpdateResultAppState> (updated ? ResultKind::Updated : ResultKind::Failed, result));
    owner.showToast (updated ? "Your firmware is up-to-date." : "Firmware updating failed!", 4000);
}
