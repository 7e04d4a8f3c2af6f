// orvik-go-emulator: a virtual Orvik GO amplifier on virtual MIDI ports, for tests and demos.

#include "tools/emulator/EmulatorOptions.h"
#include "tools/emulator/EmulatorRunner.h"

#include <cstdio>

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    const auto parsed = emulator::parseCommandLine (arguments);

    if (parsed.helpRequested)
    {
        std::fputs (emulator::usageText(), stdout);
        return 0;
    }

    if (! parsed.error.empty())
    {
        std::fprintf (stderr, "orvik-go-emulator: %s\n\n%s", parsed.error.c_str(), emulator::usageText());
        return 2;
    }

    emulator::EmulatorRunner runner (parsed.options);
    return runner.run();
}
