#include "platform/LocalSocket.h"

namespace platform
{
// Nothing but this here: nothing in the Windows build asks for a local socket.
bool hasLocalSockets() { return false; }
} // namespace platform
