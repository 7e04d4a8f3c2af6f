#include "ui/states/FirmwareUpdatingAppState.h"

#include "platform/LineSink.h"
#include "ui/UpdateStageWords.h"
#include "ui/WindowController.h"
#include "ui/states/UpdateResultAppState.h"
#include "ui/views/FirmwareUpdateProgressView.h"

#include <algorithm>
#include <exception>
#include <string>

namespace ui
{
namespace
{
/** The run's environment on the amplifier, with the window's progress bar (shown through the
    listener, which drops it once its state has gone) and the stop flag, which cuts the run's
    sleeps short and stops it at its next safe point. Made on the message thread; the listener
    and the flag must outlive the run. */
update::UpdateRunEnvironment environmentForWindow (device::DeviceManager& devices, UpdateProgressToWindow& listener, const std::atomic<bool>& stopFlag)
{
    // Slept in short steps so that a stop request is heard within a tenth of a second.
    auto sleep = [flag = &stopFlag] (int milliseconds)
    {
        constexpr int stepMs = 100;

        for (int slept = 0; slept < milliseconds && ! flag->load(); slept += stepMs)
            juce::Thread::sleep (std::min (stepMs, milliseconds - slept));
    };

    auto environment = update::UpdateRunEnvironment::forAmplifier (devices, listener, sleep, [flag = &stopFlag] { return flag->load(); });

    environment.reportProgress = [listener = &listener] (update::UpdateProgress::Step step, double fraction) { listener->reportStep (step, fraction); };

    return environment;
}
} // namespace

void FirmwareUpdatingAppState::enter (WindowController& window)
{
    completion = StateCompletion (window);
    awake = std::make_unique<KeptAwake>();
    auto bar = std::make_shared<update::UpdateProgress> (plan);
    const auto firstStage = UpdateStageWords::stage (bar->snapshot().stage);
    progressListener = std::make_unique<UpdateProgressToWindow> (completion, std::move (bar));
    window.amplifier().stopMonitoring();
    window.view().post ([&screens = window.view(), firstStage]
                        {
                            screens.show<FirmwareUpdateProgressView> ({ Picture::amplifier, BadgeKind::update, false },
                                                                      [firstStage] (FirmwareUpdateProgressView& progress)
                                                                      {
                                                                          progress.startShowing (FirmwareUpdateProgressView::Work::firmwareUpdate);
                                                                          progress.setStage (firstStage, {});
                                                                      });
                        });

    environment = environmentForWindow (window.amplifier().devices(), *progressListener, stopFlag);
    attemptRecorder = std::make_unique<update::UpdateAttemptRecorder> ("window", plan, update::logFolder(), window.runLogFile());
    attemptRecorder->attempt().model = "Orvik GO"; // identification lets only an Orvik GO reach the run
    environment.observers = { attemptRecorder.get() };

    if (auto* lines = window.runLines())
        environment.observers.insert (environment.observers.begin(), lines);

    task.start ([this]
                {
                    auto result = session::OperationResult::failure (session::ResultCode::updateRunFailed);

                    try
                    {
                        result = runUpdate (environment, plan);
                    }
                    catch (const std::exception& error)
                    {
                        // Nothing in update/ throws; only the standard library may (std::bad_alloc,
                        // say). An exception must never escape a worker thread (that ends the
                        // program), and the window must not stay on the progress screen: report it
                        // as a failure.
                        platform::reportLine (std::string ("Update failed: ") + error.what());
                    }

                    // Recorded however the run ended, also when the window is closing.
                    attemptRecorder->finish (result);

                    // The last action of the task.
                    completion.post ([result] (WindowController& current) { finish (current, result); });
                });
}

void FirmwareUpdatingAppState::finish (WindowController& window, const session::OperationResult& result)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only a verified update leaves the amplifier running its firmware for sure; after any
    // failure it may be in update mode with part of an image, which it must not be told to run.
    const bool updated = result.succeeded();
    window.amplifier().setMayBeInUpdateMode (! updated);

    const auto report = updated ? ResultReport::updated() : ResultReport::failure (result);
    window.setState (std::make_unique<UpdateResultAppState> (report));
    window.view().showToast (updated ? "Your firmware is up-to-date." : "Firmware updating failed!", 4000);
}
} // namespace ui
