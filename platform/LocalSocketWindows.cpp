#include "platform/LocalSocket.h"

namespace platform
{
// No connectLocalSocket here: nothing in the Windows build asks for one.
bool hasLocalSockets() { return false; }
} // namespace platform
