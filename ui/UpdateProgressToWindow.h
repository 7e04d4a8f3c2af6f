#pragma once

#include "ui/states/StateCompletion.h"
#include "update/BluetoothDownloadListener.h"
#include "update/UpdateProgress.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace ui
{
/** Moves the update screen's progress bar with every step of the update run: the MCU write,
    the Bluetooth module's download (heard as the module's download listener) and the steps
    around them. Its reports are bound to the update state that made it, so a report that
    arrives after that state has gone changes nothing. */
class UpdateProgressToWindow : public update::BluetoothDownloadListener
{
public:
    /** completion: the update state's binding to the window (bound to nothing: shows nothing);
        progress: the run's bar, which the window shows. */
    UpdateProgressToWindow (StateCompletion completion, std::shared_ptr<update::UpdateProgress> progress)
        : window (std::move (completion)), bar (std::move (progress))
    {
    }

    /** Reports the download's step and shows the bar; never blocks. */
    void onProgress (int32_t percent) override;

    /** Reports a step of the run to the bar and posts its position, the stage and the time left
        to the window; never blocks.
        Every step comes through here, so the window has one way to show them. */
    void reportStep (update::UpdateProgress::Step step, double fraction);
    void onResult (int32_t value) override { result = value; }

    std::atomic<int32_t> result { 0 }; ///< the last result reported

private:
    StateCompletion window;
    std::shared_ptr<update::UpdateProgress> bar;
};
} // namespace ui
