#pragma once

/** What a result screen reports. The texts for each kind and code are in ui/ResultScreens.h. */
enum class ResultKind
{
    updated = 0,     ///< the update finished without error; code 0
    upToDate = 1,    ///< nothing needed updating; code 0
    failed = 2,      ///< code is the failure code (qm::ResultCode, or the Bluetooth module's own)
    wrongDevice = 3  ///< code is the model found: 1 the Orvik 40 class, 2 the Orvik MINI class
};

/** Which badge is drawn over the hero picture's lower right corner. */
enum class BadgeKind
{
    none = 0,   ///< no badge
    update = 1, ///< upward arrow: an update is running
    ok = 2,     ///< check mark
    error = 3   ///< exclamation mark
};

/** What the initial view's action button does; set with the screen that shows it, so that a
    click never depends on the button's text. */
enum class ActionRole
{
    none,                 ///< disabled (while connecting)
    connect,              ///< "OK. Go Next": look for an amplifier
    quit,                 ///< "Done", "Exit & Try Again"
    openOrvik40UpdaterPage,    ///< " Download " on the Orvik 40 class's "Wrong Device" screen
    openMiniUpdaterPage       ///< "Download" on the Orvik MINI class's "Wrong Device" screen
};
