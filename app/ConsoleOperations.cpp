#include "app/ConsoleOperations.h"

#include "device/DeviceManager.h"

#include <iostream>

namespace
{
/** Scans, connects to the first amplifier found and returns it; null (after saying why)
    when there is none or it cannot be opened. */
qmhw::QmDevice* connectFirstAmplifier()
{
    auto& manager = qm::DeviceManager::getInstance();
    const auto count = manager.scan();

    if (count == 0)
    {
        std::cout << "No device found" << std::endl;
        return nullptr;
    }

    std::cout << count << " device(s) found" << std::endl;

    const auto devices = manager.getDevices();

    if (! devices.empty())
        manager.connect (devices.front());

    auto* device = manager.currentDevice();

    if (device == nullptr)
        std::cout << "Cannot connect to device!" << std::endl;

    return device;
}
} // namespace

bool runFirmwareUpdateFromFile (const std::string&)
{
    if (connectFirstAmplifier() == nullptr)
        return false;

    qm::DeviceManager::getInstance().disconnect();
    return false;
}

bool runFactoryReset()
{
    if (connectFirstAmplifier() == nullptr)
        return false;

    qm::DeviceManager::getInstance().disconnect();
    return false;
}

bool runBluetoothUpdate()
{
    if (connectFirstAmplifier() == nullptr)
        return false;

    qm::DeviceManager::getInstance().disconnect();
    return false;
}

bool printDeviceVersions()
{
    if (connectFirstAmplifier() == nullptr)
        return false;

    qm::DeviceManager::getInstance().disconnect();
    return true;
}

bool printBatteryStatus()
{
    if (connectFirstAmplifier() == nullptr)
        return false;

    qm::DeviceManager::getInstance().disconnect();
    return true;
}
