#pragma once

namespace session
{
/** Why a failure happened, where its code alone does not tell which advice fits: set by the step
    that failed (OperationResult::cause), read by the result screen (windowAdviceFor). */
enum class FailureCause
{
    none = 0,                     ///< the code says all there is to say
    anotherAmplifier,             ///< 18: a second amplifier of the model, or another serial number, answered
    imageDoesNotFit,              ///< 18: the image's information block names other hardware than the amplifier's
    bluetoothFileUnreadable,      ///< -21: "ble_firmware.fw" gave no version made of numbers
    amplifierVersionUnreadable    ///< -21: the amplifier reported a version that is not made of numbers
};
} // namespace session
