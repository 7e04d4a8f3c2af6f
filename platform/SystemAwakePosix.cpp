#include "platform/SystemAwake.h"

namespace platform
{
// Desktop Linux has no single switch every session honours; the updater's users are on Windows.
SystemAwake::SystemAwake() = default;
SystemAwake::~SystemAwake() = default;
} // namespace platform
