#include "platform/LocalSocket.h"
#include "platform/NativeMidiInput.h"
#include "platform/Platform.h"

#include <juce_events/juce_events.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
juce::StringArray commandLineArguments()
{
    // The framework keeps the arguments main() was given, without the program path.
    return juce::JUCEApplicationBase::getCommandLineParameterArray();
}

void endProcess()
{
    // The usual exit is sound here, and keeps the leak checks of the test builds meaningful.
}

juce::File temporaryDirectory()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::File currentWorkingDirectory()
{
    return juce::File::getCurrentWorkingDirectory();
}

void attachParentConsoleIfNoOutput()
{
    // A POSIX process always has the standard output it was started with.
}

std::u16string utf8ToUtf16 (const std::string& text)
{
    // The converted text lives inside the String, so the String must outlive the copy.
    const auto converted = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    const auto utf16 = converted.toUTF16();
    return std::u16string (reinterpret_cast<const char16_t*> (utf16.getAddress()));
}

// The framework's readers of ALSA and CoreMIDI deliver every message; they are used as they are.
bool hasNativeMidiInput() { return false; }

std::unique_ptr<NativeMidiInput> openNativeMidiInput (int, NativeMidiInput::Receiver&) { return nullptr; }

int connectLocalSocket (const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    if (path.size() >= sizeof (address.sun_path))
        return -1;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    const auto fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return -1;

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}
} // namespace platform
