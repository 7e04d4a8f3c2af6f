/*
 * Turns the step reports of a run into one bar position, a stage and a time left. The constructor
 * lays out each step's share from the plan, and the shares stay fixed afterwards. Reports then
 * move the bar, the furthest step and its rate under the lock, and a snapshot reads all three
 * under the same lock, so they belong together.
 */
#include "update/UpdateProgress.h"

#include <algorithm>
#include <chrono>

namespace update
{
namespace
{
    UpdateProgress::Stage stageOf (UpdateProgress::Step step)
    {
        using Step = UpdateProgress::Step;
        using Stage = UpdateProgress::Stage;

        switch (step)
        {
            case Step::bluetoothModeSwitch:
            case Step::bluetoothDownload: return Stage::updatingBluetooth;
            case Step::amplifierWait:
            case Step::mcuRestart: return Stage::restarting;
            case Step::mcuWrite: return Stage::writingFirmware;
            case Step::mcuCheck: return Stage::checkingFirmware;
        }

        return Stage::preparing;
    }

    bool isTimed (UpdateProgress::Step step)
    {
        return step == UpdateProgress::Step::mcuWrite || step == UpdateProgress::Step::bluetoothDownload;
    }

    double steadySeconds()
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }
} // namespace

UpdateProgress::UpdateProgress (const UpdatePlan& plan, Clock stepClock) : clock (stepClock ? std::move (stepClock) : Clock (steadySeconds))
{
    constexpr double switchEnd = 0.02;

    // Must be tested before the next branch, which also matches when both parts are due. The wait
    // for the amplifier gets no share here.
    if (plan.mcuFirst())
    {
        giveMcuStage (0.0, 0.50);
        share (Step::bluetoothModeSwitch) = { 0.50, 0.50 + switchEnd };
        share (Step::bluetoothDownload) = { 0.50 + switchEnd, 1.0 };
    }
    else if (plan.bluetoothDue && plan.mcuDue)
    {
        share (Step::bluetoothModeSwitch) = { 0.0, switchEnd };
        share (Step::bluetoothDownload) = { switchEnd, 0.40 };
        share (Step::amplifierWait) = { 0.40, 0.50 };
        giveMcuStage (0.50, 1.0);
        firstStage = Stage::updatingBluetooth;
    }
    else if (plan.bluetoothDue)
    {
        share (Step::bluetoothModeSwitch) = { 0.0, switchEnd };
        share (Step::bluetoothDownload) = { switchEnd, 1.0 };
        firstStage = Stage::updatingBluetooth;
    }
    else if (plan.mcuDue)
    {
        giveMcuStage (0.0, 1.0);
    }
}

void UpdateProgress::giveMcuStage (double start, double end)
{
    // Maps a part of the MCU stage onto the bar: for a stage from 0.50 to 1.0, the write ends at
    // 0.50 + 0.50 * 0.90 = 0.95 and the restart at 0.985.
    const auto at = [start, end] (double part) { return start + (end - start) * part; };
    share (Step::mcuWrite) = { start, at (0.90) };
    share (Step::mcuRestart) = { at (0.90), at (0.97) };
    share (Step::mcuCheck) = { at (0.97), end };
}

double UpdateProgress::report (Step step, double fraction)
{
    const auto& stepShare = share (step);
    const auto clamped = std::clamp (fraction, 0.0, 1.0);
    // With both parts due and Bluetooth first, a download at 0.5 reaches 0.02 + 0.38 * 0.5 = 0.21.
    const auto reached = stepShare.start + (stepShare.end - stepShare.start) * clamped;
    const auto now = clock();

    const std::lock_guard<std::mutex> guard (lock);

    // A step the plan left out changes nothing; otherwise, as the first report, it could become
    // the furthest step and set the stage.
    if (! stepShare.given())
        return bar;

    bar = std::max (bar, reached);

    // Order is judged by where the shares start, not by the enum, since an MCU-first plan runs the
    // steps in another order. A late report of an earlier step enters neither branch, so it cannot
    // disturb the current step's rate.
    if (! furthest || stepShare.start > share (*furthest).start)
    {
        furthest = step;
        rate.begin (now, clamped);
    }
    else if (step == *furthest)
    {
        rate.reached (now, clamped);
    }

    return bar;
}

double UpdateProgress::position() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return bar;
}

UpdateProgress::Snapshot UpdateProgress::snapshot() const
{
    const std::lock_guard<std::mutex> guard (lock);
    Snapshot now;
    now.position = bar;
    now.stage = furthest ? stageOf (*furthest) : firstStage;

    // The rate is fed for every furthest step, so the untimed ones are held back here.
    if (furthest && isTimed (*furthest))
        now.secondsLeft = rate.secondsLeft();

    return now;
}
} // namespace update
