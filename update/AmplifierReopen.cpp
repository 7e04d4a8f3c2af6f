#include "update/AmplifierReopen.h"

#include "device/AmplifierDevice.h"

namespace update
{
ReopenOutcome reopenAfterModeSwitch (device::AmplifierDevice& device, const session::Pacing& pacing, const ReopenTiming& timing)
{
    const auto now = [&pacing] { return pacing.nowMs(); };
    const auto pause = [&pacing, &timing] { pacing.sleepFor (timing.pollMs); };
    const auto stopRequested = [&pacing] { return pacing.stopRequested(); };

    device.close();
    const auto closedAt = now();

    // The ports of the amplifier as it was go first, both of them; until they have, a port still
    // listed may be an old one beside a new one.
    for (;;)
    {
        const auto listed = device.listPorts();

        if (listed.ambiguous())
            return ReopenOutcome::cannotTellApart;

        if (listed.gone() || now() - closedAt >= timing.dropGraceMs)
            break;

        if (stopRequested())
            return ReopenOutcome::notBack;

        pause();
    }

    for (;;)
    {
        const auto listed = device.listPorts();

        if (listed.ambiguous())
            return ReopenOutcome::cannotTellApart;

        if (listed.present() && device.open())
            return ReopenOutcome::reopened;

        if (now() - closedAt >= timing.boundMs || stopRequested())
            return ReopenOutcome::notBack;

        pause();
    }
}
} // namespace update
