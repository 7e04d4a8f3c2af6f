#pragma once

/** What a result screen reports. */
enum class ResultKind
{
    Updated = 0,     ///< the update finished without error; code 0
    UpToDate = 1,    ///< nothing needed updating; code 0
    Failed = 2,      ///< code is the failure code
    WrongDevice = 3  ///< code is the model found: 1 the Orvik 40 class, 2 the Orvik MINI class
};

/** Which badge is drawn over the hero picture's lower right corner. */
enum class BadgeKind
{
    None = 0,   ///< no badge
    Update = 1, ///< upward arrow: an update is running
    Ok = 2,     ///< check mark
    Error = 3   ///< exclamation mark
};
