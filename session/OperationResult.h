#pragma once

#include "session/FailureCause.h"
#include "session/ModuleCode.h"
#include "session/ResultCode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace session
{
/** The outcome of one operation: its code and, for a failure, where it happened (the command,
    the chunk offset, the slot) and why, for the failure line and the logs. Every operation from
    the sessions upward that can fail returns one (or a Result holding one), and hands it up
    whole: whoever shows the failure prints its reason, nothing prints it where it happened. */
struct OperationResult
{
    ResultCode code = ResultCode::ok;
    std::string context;   ///< e.g. "WriteFlash chunk @0x00000300"; empty when there is nothing to add

    /** Set when the Bluetooth module reported the failure with its own code, which is none of
        ours: code then stays ok, and number() and succeeded() go by the module's code. */
    std::optional<ModuleCode> moduleCode;

    /** The line that says what failed and why, whole, as standard error, the log, the update
        history and "Copy Details" show it, e.g. "Failed to write chunk @0x00000300 on the first
        attempt: no reply within 3000 ms, 0 stale acknowledgements skipped"; empty when the
        failure has no more to say than its code and context. */
    std::string reason;

    /** Why it failed, where the code alone does not tell which advice fits (18, -21). */
    FailureCause cause = FailureCause::none;

    /** The amplifier was changed before the failure: switched to update mode ("SetFwStatus" 0
        was sent), or found there. Set by the MCU update for its failures; false elsewhere. */
    bool amplifierChanged = false;

    /** What to show for a failure: its reason, else its context. */
    const std::string& failureText() const noexcept { return reason.empty() ? context : reason; }

    bool succeeded() const noexcept { return code == ResultCode::ok && ! moduleCode; }

    /** The number shown and printed: the module's own for a module failure, else the code's. */
    int32_t number() const noexcept { return moduleCode ? moduleCode->number : codeNumber (code); }

    /** True for a failure the Bluetooth module reported with its own code (see moduleCode). */
    bool isModuleCode() const noexcept { return moduleCode.has_value(); }

    static OperationResult success() { return {}; }
    static OperationResult failure (ResultCode failed, std::string where = {}, std::string why = {})
    {
        OperationResult result { failed, std::move (where) };
        result.reason = std::move (why);
        return result;
    }

    /** A failure with its cause. */
    static OperationResult failure (ResultCode failed, FailureCause why, std::string where, std::string line)
    {
        auto result = failure (failed, std::move (where), std::move (line));
        result.cause = why;
        return result;
    }

    /** A result from one of our code numbers, held as a number elsewhere. */
    static OperationResult fromNumber (int32_t number, std::string where = {})
    {
        return { static_cast<ResultCode> (number), std::move (where) };
    }

    /** The Bluetooth module's own failure code. */
    static OperationResult moduleFailure (ModuleCode reported, std::string where = {})
    {
        return { ResultCode::ok, std::move (where), reported };
    }
};

/** Either a value of type T or the failure that kept it from being read.

    A failure result must be one that does not succeed; value() may only be called when succeeded().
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
