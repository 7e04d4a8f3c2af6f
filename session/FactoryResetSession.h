#pragma once

#include "protocol/Definitions.h"
#include "session/DeviceSession.h"

#include <cstdint>
#include <string>

namespace session
{
/** Asks the amplifier to reset its Bluetooth module (resetTarget 1) or its MCU (0) to
    factory state, in a numbered frame of kind 0x09 on a reserved slot.

    Set timeoutMs to the time allowed for the answer. Result codes: 1 no answer within
    timeoutMs, 2 an answer whose kind is not 0x10, 8 no device, 10 no free slot. A failed
    answer names the reset in the result's context, e.g. "factory reset of the MCU on slot 3:
    no answer within 3000 ms".
*/
class FactoryResetSession : public DeviceSession
{
public:
    static constexpr uint8_t resetBluetooth = protocol::byteOf (protocol::ResetTarget::bluetooth);
    static constexpr uint8_t resetMcu = protocol::byteOf (protocol::ResetTarget::mcu);

    explicit FactoryResetSession (uint8_t target = resetMcu) : resetTarget (target) {}

    uint8_t resetTarget;   ///< command byte of the reset frame

private:
    OperationResult execute (device::AmplifierDevice* device, int slot) override;

    /** "factory reset of the <target> on slot <slot>", for the failure's context. */
    std::string describeReset (int slot) const;
};
} // namespace session
