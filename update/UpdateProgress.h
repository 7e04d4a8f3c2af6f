#pragma once

#include "update/StepRate.h"
#include "update/UpdatePlan.h"

#include <array>
#include <functional>
#include <mutex>
#include <optional>

namespace update
{
/** Where the progress bar of an update run stands, made up of the run's steps, the stage the run
    is in and the time its current step still needs.

    The plan gives each step its share of the bar, in the order the run takes them. The MCU
    stage's share is split: its write fills 90 % of it, the amplifier's restart into the new
    image (from "SetFwStatus" 1 until it is back) the next 7 %, and the check of the new image
    the rest, which only the confirmed image fills. With both parts due, the switch to Bluetooth
    update mode reaches 2 %, the module's download 40 %, the wait for the amplifier to come back
    at most 50 %, and the MCU stage the rest (its write 95 %). When the MCU goes first
    (UpdatePlan::mcuFirst), the MCU stage reaches 50 % (its write 45 %), the switch 52 % and the
    download the rest; there is no wait. With one part due its stage fills the bar alone (after
    the switch's 2 % for the Bluetooth part). Each step reports its own progress, from 0 to 1,
    and the bar stands at the step's start plus that part of its share.

    The bar never moves backwards: a report that would put it lower (a late one of an earlier
    step) leaves it where it is; nor does the stage: it is the one of the furthest step reported.
    The time left is the current step's (StepRate), for the MCU write and the module's download,
    timed on the clock given. Reports may come from any thread: the Bluetooth library's and the
    run's.
*/
class UpdateProgress
{
public:
    enum class Step
    {
        bluetoothModeSwitch,
        bluetoothDownload,
        amplifierWait,
        mcuWrite,
        mcuRestart, ///< from "SetFwStatus" 1 until the amplifier is back
        mcuCheck    ///< the read-back of the new image; 1.0 once it is confirmed
    };

    /** What the run is doing, as a player would say it. */
    enum class Stage
    {
        preparing,          ///< before the MCU write: the status read, the switch to update mode
        updatingBluetooth,  ///< the switch to Bluetooth update mode and the module's download
        restarting,         ///< the amplifier restarts: after the module's download, after the write
        writingFirmware,    ///< the MCU write
        checkingFirmware    ///< the read-back of the new image
    };

    /** Seconds on a steady clock. */
    using Clock = std::function<double()>;

    /** clock times the steps (empty: the system's steady clock). */
    explicit UpdateProgress (const UpdatePlan& plan, Clock clock = {});

    /** A step reports how far it is (0.0 to 1.0; clamped). Returns the bar's position after it. */
    double report (Step step, double fraction);

    /** The bar's position, from 0.0 to 1.0. */
    double position() const;

    /** The bar, the stage and the current step's time left, read together. */
    struct Snapshot
    {
        double position = 0.0;
        Stage stage = Stage::preparing;
        std::optional<double> secondsLeft; ///< none: no rate yet, or a step without one
    };

    Snapshot snapshot() const;

private:
    struct Share
    {
        double start = 0.0, end = 0.0;
        bool given() const { return end > start; }
    };

    Share& share (Step step) { return shares[static_cast<size_t> (step)]; }
    const Share& share (Step step) const { return shares[static_cast<size_t> (step)]; }
    void giveMcuStage (double start, double end);

    std::array<Share, 6> shares {}; // by Step; a step the plan leaves out has none
    Clock clock;
    mutable std::mutex lock;
    double bar = 0.0;
    std::optional<Step> furthest; // the step with the latest share reported so far
    Stage firstStage = Stage::preparing;
    StepRate rate;                // of the furthest step
};
} // namespace update
