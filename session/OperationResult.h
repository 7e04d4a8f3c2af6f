#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace session
{
/** Every result code a user can meet: shown on the result screen as "Error Code: N" and printed
    by the console operations. The numbers are part of what support staff and scripts read, so
    they never change. The Bluetooth module's own failure codes are not among them: they travel
    as an OperationResult marked as the module's (OperationResult::moduleFailure).
*/
enum class ResultCode : int32_t
{
    ok = 0,

    // The sessions (session/, update/FirmwareUpdateSession).
    resetNoAnswer = 1,          ///< a factory reset got no answer
    resetWrongAnswer = 2,       ///< a factory reset got an answer of the wrong kind
    noDevice = 8,               ///< no amplifier to run on
    noSlot = 10,                ///< no free reply slot
    statusNotRead = 11,         ///< "GetFwStatus" got no answer
    statusNotWritten = 12,      ///< "SetFwStatus" could not be sent
    deviceNotBack = 13,         ///< the amplifier did not come back after the switch to update mode
    infoNotRead = 14,           ///< "GetFwInfo" got no usable answer
    imageUnusable = 15,         ///< the MCU image is missing, empty or too large
    flashWriteFailed = 16,      ///< a "WriteFlash" chunk was refused or not acknowledged
    stoppedOnRequest = 17,      ///< the run stopped because the window was closing or the console run was interrupted; never shown
    wrongAmplifier = 18,        ///< the device reached is not the amplifier being updated (or not the image's hardware)
    amplifierNotBack = 19,      ///< the amplifier did not come back, or did not answer, after the write or the Bluetooth stage
    imageNotStarted = 20,       ///< after the write the amplifier did not start the new image (still in update mode)
    versionNotInstalled = 21,   ///< the amplifier runs, but reports another version than the image's
    noAnswer = 22,              ///< a name, serial-number or battery request got no usable answer; its callers say so in their own words

    // The Bluetooth module update (update/).
    bluetoothNoLibrary = -1,    ///< the vendor library object is missing
    bluetoothModuleSilent = -2, ///< the module did not answer within 3 s
    bluetoothNoVersion = -3,    ///< "ble_firmware.fw" gave no version text
    bluetoothIncomplete = -4,   ///< the Bluetooth stage was incomplete; the MCU stage still ran
    bluetoothErrorEvent = -6,   ///< the module reported an error text
    bluetoothStillBusy = -7,    ///< the download had not ended after 30 s
    bluetoothFileRefused = -65535, ///< the vendor library refused "ble_firmware.fw"

    // The Python step of the window (ui/PythonInstaller).
    pythonCancelled = -10,
    pythonInstallTimeout = -11,
    pythonInstallerNotStarted = -13,
    pythonInstallFailed = -14,
    pythonNoAmplifier = -15,

    // Identification and the update run (update/).
    identificationFailed = -20,  ///< the amplifier stopped answering while it was identified
    versionsNotComparable = -21, ///< two firmware versions could not be compared
    updateRunFailed = -22,       ///< the update run stopped on an unexpected error

    // The updater's start (app/).
    anotherUpdaterRunning = -30  ///< another updater is using the amplifier: the window reaches none
};

/** The number a code is shown and printed as. */
constexpr int32_t codeNumber (ResultCode code) noexcept
{
    return static_cast<int32_t> (code);
}

/** The outcome of one operation: its code and, for a failure, where it happened (the command,
    the chunk offset, the slot) and why, for the failure line and the logs. Every operation from
    the sessions upward that can fail returns one (or a Result holding one), and hands it up
    whole: whoever shows the failure prints its reason, nothing prints it where it happened. */
struct OperationResult
{
    ResultCode code = ResultCode::ok;
    std::string context;   ///< e.g. "WriteFlash chunk @0x00000300"; empty when there is nothing to add

    /** True when the number is the Bluetooth module's own failure code, which may equal one of
        ours without meaning it; code then holds the module's number unnamed. */
    bool fromModule = false;

    /** The line that says what failed and why, whole, as standard error, the log, the update
        history and "Copy Details" show it, e.g. "Failed to write chunk @0x00000300 on the first
        attempt: no reply within 3000 ms, 0 stale acknowledgements skipped"; empty when the
        failure has no more to say than its code and context. */
    std::string reason;

    /** What to show for a failure: its reason, else its context. */
    const std::string& failureText() const noexcept { return reason.empty() ? context : reason; }

    bool succeeded() const noexcept { return code == ResultCode::ok; }
    int32_t number() const noexcept { return codeNumber (code); }

    /** True for a failure the Bluetooth module reported with its own code (see fromModule). */
    bool isModuleCode() const noexcept { return fromModule; }

    static OperationResult success() { return {}; }
    static OperationResult failure (ResultCode failed, std::string where = {}, std::string why = {})
    {
        OperationResult result { failed, std::move (where) };
        result.reason = std::move (why);
        return result;
    }

    /** A result from one of our code numbers, held as a number elsewhere. */
    static OperationResult fromNumber (int32_t number, std::string where = {})
    {
        return { static_cast<ResultCode> (number), std::move (where) };
    }

    /** The Bluetooth module's own failure code moduleCode (not 0), which is none of ours. */
    static OperationResult moduleFailure (int32_t moduleCode, std::string where = {})
    {
        return { static_cast<ResultCode> (moduleCode), std::move (where), true };
    }
};

/** Either a value of type T or the failure that kept it from being read.

    A failure result must not hold ResultCode::ok; value() may only be called when succeeded().
*/
template <typename T>
class Result
{
public:
    Result (T readValue) : value_ (std::move (readValue)) {}
    Result (OperationResult failed) : outcome (std::move (failed)) {}

    bool succeeded() const noexcept { return value_.has_value(); }
    explicit operator bool() const noexcept { return succeeded(); }

    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }

    /** ok with a value, else the failure. */
    const OperationResult& result() const noexcept { return outcome; }

private:
    std::optional<T> value_;
    OperationResult outcome;
};
} // namespace session
