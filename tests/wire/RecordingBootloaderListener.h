#pragma once

// A bootloader listener for the wire tests: writes down every exchange it hears, one entry each.

#include "session/BootloaderListener.h"

#include <string>
#include <vector>

namespace wiretest
{
class RecordingBootloaderListener : public session::BootloaderListener
{
public:
    /** "sending GetFwInfo", "sent GetFwInfo", "unreadable GetFwInfo", in the order heard. */
    std::vector<std::string> heard;

    void requestSending (protocol::BootloaderCommand command) override { note ("sending", command); }
    void requestSent (protocol::BootloaderCommand command) override { note ("sent", command); }
    void replyUnreadable (protocol::BootloaderCommand command) override { note ("unreadable", command); }

private:
    void note (const char* what, protocol::BootloaderCommand command)
    {
        heard.push_back (std::string (what) + " " + protocol::wireName (command));
    }
};
} // namespace wiretest
