#pragma once

#include "session/OperationResult.h"

// Every session::ResultCode, for tests that go through them all (the result screens).

namespace testcodes
{
inline constexpr session::ResultCode everyResultCode[] = {
    session::ResultCode::ok,
    session::ResultCode::resetNoAnswer,
    session::ResultCode::resetWrongAnswer,
    session::ResultCode::noDevice,
    session::ResultCode::noSlot,
    session::ResultCode::statusNotRead,
    session::ResultCode::statusNotWritten,
    session::ResultCode::deviceNotBack,
    session::ResultCode::infoNotRead,
    session::ResultCode::imageUnusable,
    session::ResultCode::flashWriteFailed,
    session::ResultCode::stoppedOnRequest,
    session::ResultCode::wrongAmplifier,
    session::ResultCode::amplifierNotBack,
    session::ResultCode::imageNotStarted,
    session::ResultCode::versionNotInstalled,
    session::ResultCode::noAnswer,
    session::ResultCode::bluetoothNoLibrary,
    session::ResultCode::bluetoothModuleSilent,
    session::ResultCode::bluetoothNoVersion,
    session::ResultCode::bluetoothIncomplete,
    session::ResultCode::bluetoothErrorEvent,
    session::ResultCode::bluetoothStillBusy,
    session::ResultCode::bluetoothFileRefused,
    session::ResultCode::pythonCancelled,
    session::ResultCode::pythonInstallTimeout,
    session::ResultCode::pythonInstallerNotStarted,
    session::ResultCode::pythonInstallFailed,
    session::ResultCode::pythonNoAmplifier,
    session::ResultCode::identificationFailed,
    session::ResultCode::versionsNotComparable,
    session::ResultCode::updateRunFailed,
    session::ResultCode::anotherUpdaterRunning,
};
} // namespace testcodes
