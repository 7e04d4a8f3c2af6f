#include "platform/UsbLocation.h"

#include <alsa/asoundlib.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform
{
namespace
{
    /** The sound card a sequencer client belongs to; nothing for a client of no card (a program's
        own ports, the virtual amplifier's). The sequencer handle is opened once and kept: each
        open would make a client of its own that every program listing the ports sees come and go. */
    std::optional<int> cardOfSequencerClient (int client)
    {
        static std::mutex lookupMutex;
        static snd_seq_t* sequencer = nullptr;
        static bool opened = false;

        const std::lock_guard<std::mutex> lock (lookupMutex);

        if (! opened)
        {
            opened = true;

            if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
                sequencer = nullptr;
        }

        if (sequencer == nullptr)
            return std::nullopt;

        snd_seq_client_info_t* info = nullptr;

        if (snd_seq_client_info_malloc (&info) < 0)
            return std::nullopt;

        const std::unique_ptr<snd_seq_client_info_t, void (*) (snd_seq_client_info_t*)> owned (info, snd_seq_client_info_free);

        if (snd_seq_get_any_client_info (sequencer, client, info) < 0)
            return std::nullopt;

        const auto card = snd_seq_client_info_get_card (info);
        return card >= 0 ? std::optional<int> (card) : std::nullopt;
    }

    std::string resolvedPath (const std::string& path)
    {
        char resolved[PATH_MAX] = {};
        return realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : std::string();
    }
} // namespace

std::string usbLocationOfMidiPort (const std::string& systemIdentifier)
{
    const auto client = sequencerClientOfIdentifier (systemIdentifier);

    if (! client)
        return {};

    const auto card = cardOfSequencerClient (*client);

    if (! card)
        return {};

    return usbLocationFromSysfsPath (resolvedPath ("/sys/class/sound/card" + std::to_string (*card)));
}
} // namespace platform
