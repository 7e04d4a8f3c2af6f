#include "ui/DeviceIdentification.h"

#include "device/DeviceManager.h"
#include "protocol/GenericDeviceSession.h"
#include "ui/MainComponent.h"
#include "ui/states/UpdateResultAppState.h"
#include "update/DeviceInfoSessions.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
// Model codes; 1 and 2 are also the code of the "Wrong Device" screen.
constexpr int modelOrvikGo = 0;
constexpr int modelOrvik40 = 1;
constexpr int modelOrvikMini = 2;

// A text payload may carry trailing zero bytes; the text ends at the first.
std::string textOf (const std::string& payload)
{
    return payload.substr (0, payload.find ('\0'));
}

template <typename Session>
std::string readText (qmhw::QmDevice* device)
{
    auto session = std::make_shared<Session>();
    session->timeoutMs = 3000;

    // A failed run without an exception (no device, no free slot) is a failure all the same.
    if (! session->run (device))
        throw std::runtime_error ("session failed with code " + std::to_string (session->errorCode));

    return textOf (session->reply.value);
}

bool startsWith (const std::string& text, const char* prefix)
{
    return text.rfind (prefix, 0) == 0;
}
} // namespace

void identifyDevice (MainComponent& owner)
{
    auto* device = qm::DeviceManager::getInstance().currentDevice();

    try
    {
        if (device == nullptr)
            throw std::runtime_error ("no device");

        const auto name = readText<qm::DeviceNameSession> (device);
        const auto serial = readText<qm::SerialNumberSession> (device);

        // The name decides; an unknown name falls back to the serial number's prefix.
        int model = modelOrvikGo;

        if (name == "Orvik GO")
            model = modelOrvikGo;
        else if (name == "Orvik 40")
            model = modelOrvik40;
        else if (name == "Orvik MINI")
            model = modelOrvikMini;
        else if (startsWith (serial, "K7A0"))
            model = modelOrvik40;
        else if (startsWith (serial, "K7B1"))
            model = modelOrvikMini;

        std::cout << "Connected device name:" << name << std::endl;
        std::cout << "Connected device sn:" << serial << std::endl;

        if (model != modelOrvikGo)
        {
            owner.setState (std::make_unique<UpdateResultAppState> (ResultKind::WrongDevice, model));
            return;
        }

        bootloader::DownloadFirmwareVersionSession versions;
        versions.timeoutMs = 3000;

        if (! versions.run (device))
            throw std::runtime_error ("firmware version session failed");

        const auto mcuText = bootloader::versionText (versions.info.fwVersion);
        auto bluetoothText = bootloader::shortText (versions.info.btVersion);

        if (bluetoothText.empty())
            bluetoothText = "N/A";

        owner.post ([&owner, serialText = juce::String (serial), mcu = juce::String (mcuText), bluetooth = juce::String (bluetoothText)]
                    { owner.showConnectedScreen (serialText, mcu, bluetooth); });

        qm::DeviceManager::getInstance().startMonitoring();
    }
    catch (const std::exception& error)
    {
        // The amplifier stopped answering (or was never reachable): say so instead of showing
        // half-read information.
        std::cout << "Identification failed: " << error.what() << std::endl;
        owner.setState (std::make_unique<UpdateResultAppState> (ResultKind::Failed, identificationFailedCode));
    }
}
