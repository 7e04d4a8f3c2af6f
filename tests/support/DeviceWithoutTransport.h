#pragma once

#include "device/AmplifierDevice.h"

namespace testsupport
{
/** A device object with no transport: sends succeed and go nowhere; received bytes are fed in
    with onBytesReceived. For exercising reply slots, stream cutting and routing alone. */
class DeviceWithoutTransport final : public device::AmplifierDevice
{
public:
    bool open() override { return true; }
    void close() override {}

protected:
    bool writeRaw (const uint8_t*, int) override { return true; }
};
} // namespace testsupport
