#pragma once

namespace ui
{
/** The window's buttons, as the views name them to whoever decides what a click does. */
enum class Control
{
    action,          ///< the message screen's red button; what it does follows the screen shown
    productPage,     ///< "Learn more about Orvik GO"
    helpCenter,      ///< "Help Center"
    troubleshooting, ///< the "Troubleshooting" link
    copyDetails,     ///< a failure screen's "Copy Details"
    openLogFolder,   ///< "Open Log Folder" of a failure screen or the troubleshooting page
    updateFirmware,  ///< the connected screen's "Update Firmware"
    cancelUpdate,    ///< the connected screen's "Cancel"
    goBack,          ///< the troubleshooting page's "Go Back & Retry", a warning's "Go Back"
    reinstall,       ///< "Reinstall in Troubleshooting Mode"
    proceedPython,   ///< the Python page's "Proceed"
    cancelPython,    ///< the Python page's "Cancel"
    keepUpdating,    ///< the close question's "Keep Updating"
    closeAnyway,     ///< the close question's "Close Anyway"
    closeWindow      ///< the window's own close button
};

/** Hears every click on the window: the one way from what the window shows back to what
    decides. Message thread only. */
class ControlListener
{
public:
    virtual ~ControlListener() = default;

    /** control was clicked. The listener may replace whatever handled the click before: the
        caller touches nothing after this returns. */
    virtual void clicked (Control control) = 0;
};
} // namespace ui
