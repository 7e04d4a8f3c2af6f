/*
 * Turns a bootloader listener's calls into console lines; all three calls pass the same filter,
 * isSaid(), so other commands print nothing.
 */
#include "app/BootloaderLines.h"

#include "platform/LineSink.h"

#include <string>

namespace app
{
namespace
{
bool isSaid (protocol::BootloaderCommand command)
{
    return command == protocol::BootloaderCommand::getFwInfo;
}
} // namespace

void BootloaderLines::requestSending (protocol::BootloaderCommand command)
{
    if (isSaid (command))
        platform::reportLine (std::string ("Sending ") + protocol::wireName (command) + " command");
}

void BootloaderLines::requestSent (protocol::BootloaderCommand command)
{
    if (isSaid (command))
        platform::reportLine (std::string ("Sent ") + protocol::wireName (command) + " command");
}

void BootloaderLines::replyUnreadable (protocol::BootloaderCommand command)
{
    // The filter tests the request, while the line names its answer: getFwInfo gives "Cannot read
    // RetFwInfo data!".
    if (isSaid (command))
        platform::reportLine (std::string ("Cannot read ") + protocol::wireName (protocol::answerTo (command)) + " data!");
}
} // namespace app
