/*
 * Sets up the wait for an amplifier and turns what ends it into the next state. enter drops the
 * current connection, starts monitoring, registers the change callback and then posts the drawing
 * of the screen. A reported change and the action button lead to the same ConnectingAppState, and
 * a failed attempt comes back here as a new InitialAppState.
 */
#include "ui/states/InitialAppState.h"

#include "ui/ResultScreens.h"
#include "ui/WindowController.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/TroubleshootingAppState.h"
#include "ui/views/MessageScreenView.h"

namespace ui
{
void InitialAppState::enter (WindowController& window)
{
    auto& amplifier = window.amplifier();
    amplifier.disconnect();
    amplifier.startMonitoring();

    // The callback outlives this state (and possibly the window): it reaches the controller only
    // through a weak reference. It runs on the message thread, from the monitoring timer.
    amplifier.onAmplifiersChanged ([weakWindow = juce::WeakReference<WindowController> (&window)]
                                   {
                                       // Because this goes through requestState, a change reported
                                       // while a state's task is running does not replace that
                                       // state.
                                       JUCE_ASSERT_MESSAGE_THREAD

                                       if (auto* current = weakWindow.get())
                                           current->requestState (std::make_unique<ConnectingAppState> (false));
                                   });

    window.view().post ([&screens = window.view()]
                        {
                            // Chosen when the posted call runs, not when the state is entered.
                            const auto screen = initialScreen();
                            // The callback holds screen by reference, so it may only be used until
                            // this posted call returns.
                            screens.show<MessageScreenView> ({ Picture::connectTheAmplifier, screen.badge, false },
                                                             [&screen] (MessageScreenView& message)
                                                             {
                                                                 message.showMessage (screen.title, screen.description, screen.buttonText,
                                                                                      MessageScreenView::ExtraButtons::troubleshooting);
                                                                 message.setActionDescription (actionDescriptionFor (screen.role));
                                                             });
                        });
}

void InitialAppState::clicked (Control control, WindowController& window)
{
    switch (control)
    {
        // Passing false makes an attempt that finds nothing return to this screen, not to the
        // troubleshooting page.
        case Control::action: window.requestState (std::make_unique<ConnectingAppState> (false)); break;
        case Control::troubleshooting: window.requestState (std::make_unique<TroubleshootingAppState>()); break;
        default: AppState::clicked (control, window); break;
    }
}
} // namespace ui
