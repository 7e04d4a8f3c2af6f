/*
 * Asks whether to close during an update and hands the answer to one of two callbacks. Visibility
 * is the only record of an open question: ask() shows the dialog, dismiss() hides it. Both
 * buttons, and the keys handled in keyPressed(), go through choose(), which hides the dialog
 * before it calls back. paint() and resized() share the box constants, so the drawn box and the
 * parts on it stay aligned.
 */
#include "ui/views/UpdateInProgressDialog.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

namespace ui
{
UpdateInProgressDialog::UpdateInProgressDialog()
{
    ui::style::setUpLabel (titleLabel, "Update in progress", ui::titleFont().withHeight (24.0f), 0xffffffff,
                           juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    ui::style::setUpLabel (messageLabel,
                           "Closing the updater now can leave the Orvik GO\n without working firmware.",
                           ui::bodyFont(), 0xffc8c8c8, juce::Justification::centred);
    addAndMakeVisible (messageLabel);

    ui::style::setUpButton (keepUpdatingButton, "Keep Updating", 0xffe40009, 0xffffffff);
    keepUpdatingButton.setLookAndFeel (&buttonLookAndFeel);
    // The member is read when the button is clicked, so the owner can set the callback after
    // construction.
    keepUpdatingButton.onClick = [this] { choose (onKeepUpdating); };
    addAndMakeVisible (keepUpdatingButton);

    ui::style::setUpButton (closeAnywayButton, "Close Anyway", 0xff505050, 0xffffffff);
    closeAnywayButton.setLookAndFeel (&buttonLookAndFeel);
    closeAnywayButton.onClick = [this] { choose (onCloseAnyway); };
    addAndMakeVisible (closeAnywayButton);

    for (auto* button : { &keepUpdatingButton, &closeAnywayButton })
        ui::style::showHandCursor (*button);

    titleLabel.setComponentID ("title");
    messageLabel.setComponentID ("message");
    keepUpdatingButton.setComponentID ("keepUpdating");
    closeAnywayButton.setComponentID ("closeAnyway");

    keepUpdatingButton.setTitle ("Keep Updating");
    keepUpdatingButton.setDescription ("Closes this question and lets the update finish.");
    closeAnywayButton.setTitle ("Close Anyway");
    closeAnywayButton.setDescription ("Stops the update at its next safe point and closes the updater; the Orvik GO stays in "
                                      "update mode until the next update.");

    // Tab goes round the two buttons while the question is open.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // The dimmed backdrop takes every click, so nothing behind the dialog can be pressed.
    setInterceptsMouseClicks (true, true);
}

UpdateInProgressDialog::~UpdateInProgressDialog()
{
    // buttonLookAndFeel is destroyed before the buttons, being declared after them, so they drop
    // it first.
    keepUpdatingButton.setLookAndFeel (nullptr);
    closeAnywayButton.setLookAndFeel (nullptr);
}

void UpdateInProgressDialog::ask()
{
    setVisible (true);
    toFront (true);
    // Comes last because a component can take the focus only while it is showing, and toFront
    // (true) may give the focus to the dialog itself.
    keepUpdatingButton.grabKeyboardFocus();
}

juce::String UpdateInProgressDialog::announcement() const
{
    // The message holds "GO\n without": the line break becomes a second space, and the last
    // replace leaves one.
    return titleLabel.getText() + ". " + messageLabel.getText().replace ("\n", " ").replace ("  ", " ");
}

juce::StringArray UpdateInProgressDialog::shownTexts() const
{
    return { titleLabel.getText(), messageLabel.getText(), keepUpdatingButton.getButtonText(), closeAnywayButton.getButtonText() };
}

void UpdateInProgressDialog::dismiss()
{
    setVisible (false);
}

void UpdateInProgressDialog::choose (const std::function<void()>& choice)
{
    // Hidden first, so isAsking() is already false inside the callback, which may call ask()
    // again.
    dismiss();

    // Calling an empty std::function would throw; without a callback the dialog just closes.
    if (choice)
        choice();
}

// A focused button handles Return itself, so Return gets here when the dialog has the focus.
// Returning false passes other keys on.
bool UpdateInProgressDialog::keyPressed (const juce::KeyPress& key)
{
    // "Keep Updating" is the default: the safe answer for a stray key press.
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
    {
        choose (onKeepUpdating);
        return true;
    }

    return false;
}

void UpdateInProgressDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.6f));

    const auto box = juce::Rectangle<int> (boxMargin, boxTop, getWidth() - 2 * boxMargin, boxHeight).toFloat();
    g.setColour (juce::Colour (0xff262626));
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (juce::Colour (0xff4a4a4a));
    // Moved in by half a pixel so that the 1-pixel outline, centred on its path, stays within the
    // box.
    g.drawRoundedRectangle (box.reduced (0.5f), 12.0f, 1.0f);
}

void UpdateInProgressDialog::resized()
{
    // At a width of 375 this is 327, so the labels span x 36 to 339.
    const int boxWidth = getWidth() - 2 * boxMargin;
    titleLabel.setBounds (boxMargin + 12, boxTop + 20, boxWidth - 24, 34);
    messageLabel.setBounds (boxMargin + 12, boxTop + 60, boxWidth - 24, 60);
    keepUpdatingButton.setBounds (boxMargin + buttonInset, keepButtonTop, boxWidth - 2 * buttonInset, buttonHeight);
    closeAnywayButton.setBounds (boxMargin + buttonInset, closeButtonTop, boxWidth - 2 * buttonInset, buttonHeight);
}
} // namespace ui
