#include "platform/NativeMidiInput.h"
#include "platform/Platform.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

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

juce::File userStateDirectory()
{
    const auto stateHome = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});

    if (juce::File::isAbsolutePath (stateHome))
        return juce::File (stateHome);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state");
}

juce::File currentWorkingDirectory()
{
    return juce::File::getCurrentWorkingDirectory();
}

juce::File executableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

void attachParentConsoleIfNoOutput()
{
    // A POSIX process always has the standard output it was started with.
}

bool canExecute (const juce::String& program)
{
    const auto isExecutableFile = [] (const juce::String& path)
    {
        return ::access (path.toRawUTF8(), X_OK) == 0
            && ! juce::File::getCurrentWorkingDirectory().getChildFile (path).isDirectory();
    };

    if (program.containsChar ('/'))
        return isExecutableFile (program);

    const char* searchPath = std::getenv ("PATH");
    const auto folders = juce::StringArray::fromTokens (searchPath != nullptr ? searchPath : "/bin:/usr/bin", ":", "");

    for (const auto& folder : folders)
        if (isExecutableFile ((folder.isEmpty() ? juce::String (".") : folder) + "/" + program))
            return true;

    return false;
}

bool repaintsWaitForVerticalBlank()
{
    // The framework's windows here repaint as soon as they are asked to.
    return false;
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
} // namespace platform
