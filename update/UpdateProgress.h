#pragma once

#include "update/UpdatePlan.h"

#include <array>
#include <mutex>

namespace update
{
/** Where the progress bar of an update run stands, made up of the run's steps.

    The plan gives each step its share of the bar, in the order the run takes them. With both
    parts due, the switch to Bluetooth update mode reaches 2 %, the module's download 40 %, the
    wait for the amplifier to come back at most 50 %, and the MCU write the rest. When the MCU
    goes first (UpdatePlan::mcuFirst), its write reaches 50 %, the switch 52 % and the download
    the rest; there is no wait. With one part due its step fills the bar alone (after the
    switch's 2 % for the Bluetooth part). Each step reports its own progress, from 0 to 1, and
    the bar stands at the step's start plus that part of its share.

    The bar never moves backwards: a report that would put it lower (a late one of an earlier
    step) leaves it where it is. Reports may come from any thread: the Bluetooth library's and
    the run's.
*/
class UpdateProgress
{
public:
    enum class Step
    {
        bluetoothModeSwitch,
        bluetoothDownload,
        amplifierWait,
        mcuWrite
    };

    explicit UpdateProgress (const UpdatePlan& plan);

    /** A step reports how far it is (0.0 to 1.0; clamped). Returns the bar's position after it. */
    double report (Step step, double fraction);

    /** The bar's position, from 0.0 to 1.0. */
    double position() const;

private:
    struct Share
    {
        double start = 0.0, end = 0.0;
    };

    std::array<Share, 4> shares {}; // by Step; a step the plan leaves out has none
    mutable std::mutex lock;
    double bar = 0.0;
};
} // namespace update
