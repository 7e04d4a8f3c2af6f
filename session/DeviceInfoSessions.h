#pragma once

#include "protocol/Definitions.h"
#include "session/BootloaderCommands.h"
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

    OperationResult execute (device::AmplifierDevice* device, int slot) override;

    uint8_t resetTarget;   ///< command byte of the reset frame

private:
    /** "factory reset of the <target> on slot <slot>", for the failure's context. */
    std::string describeReset (int slot) const;
};

/** Reads the battery record with "GetBattStatus" on the device's default slot.

    Result codes: 8 no device, 10 no default slot, 22 (noAnswer, context "GetBattStatus") a
    missing or unusable reply; status then keeps its previous (initially zero) values.
*/
class ReadBatteryStatusSession : public DeviceSession
{
public:
    OperationResult run (device::AmplifierDevice* device) override;

    protocol::bootloader::MessageBuffer sendBuffer {};
    protocol::bootloader::MessageBuffer replyBuffer {};
    protocol::bootloader::BattStatus status {};
};
} // namespace session

namespace session
{
/** Reads the firmware-information record with "GetFwInfo".

    A slot is reserved for the run like any session's, but the exchange itself uses the
    default slot, where bootloader replies arrive. Result codes: 8 no device, 10 no free
    slot or no default slot, 14 (infoNotRead, context "GetFwInfo") a missing or unusable
    reply; info then stays zero, so its versions read "0.0.0.0" and "".
*/
class ReadFirmwareInfoSession : public session::DeviceSession
{
public:
    session::OperationResult execute (device::AmplifierDevice* device, int slot) override;

    protocol::bootloader::MessageBuffer sendBuffer {};
    protocol::bootloader::MessageBuffer replyBuffer {};
    protocol::bootloader::FwInfo info {};
};
} // namespace session
