/*
 * Maps each step's own 0 to 1 onto one bar. The constructor lays out the shares once from the plan
 * and report then only reads them, so the lock has to cover just bar, which several threads may
 * move.
 */
#include "update/UpdateProgress.h"

#include <algorithm>

namespace update
{
UpdateProgress::UpdateProgress (const UpdatePlan& plan)
{
    const auto share = [this] (Step step) -> Share& { return shares[static_cast<size_t> (step)]; };
    constexpr double switchEnd = 0.02;

    if (plan.mcuFirst())
    {
        share (Step::mcuWrite) = { 0.0, 0.50 };
        share (Step::bluetoothModeSwitch) = { 0.50, 0.50 + switchEnd };
        share (Step::bluetoothDownload) = { 0.50 + switchEnd, 1.0 };
    }
    else if (plan.bluetoothDue && plan.mcuDue)
    {
        share (Step::bluetoothModeSwitch) = { 0.0, switchEnd };
        share (Step::bluetoothDownload) = { switchEnd, 0.40 };
        // If the amplifier is back halfway through the wait, the bar stands at 0.45 and jumps to
        // at least 0.50 with the first MCU report.
        share (Step::amplifierWait) = { 0.40, 0.50 };
        share (Step::mcuWrite) = { 0.50, 1.0 };
    }
    else if (plan.bluetoothDue)
    {
        share (Step::bluetoothModeSwitch) = { 0.0, switchEnd };
        share (Step::bluetoothDownload) = { switchEnd, 1.0 };
    }
    else if (plan.mcuDue)
    {
        share (Step::mcuWrite) = { 0.0, 1.0 };
    }
}

double UpdateProgress::report (Step step, double fraction)
{
    const auto& stepShare = shares[static_cast<size_t> (step)];
    // With both parts due and Bluetooth first, a download at 0.5 gives 0.02 + 0.38 * 0.5 = 0.21.
    const auto reached = stepShare.start + (stepShare.end - stepShare.start) * std::clamp (fraction, 0.0, 1.0);

    const std::lock_guard<std::mutex> guard (lock);

    if (stepShare.end > stepShare.start)
        bar = std::max (bar, reached);

    return bar;
}

double UpdateProgress::position() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return bar;
}
} // namespace update
