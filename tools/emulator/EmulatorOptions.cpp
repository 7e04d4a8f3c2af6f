#include "tools/emulator/EmulatorOptions.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"

#include <sys/un.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace emulator
{
namespace
{
    /** Longest payload a numbered answer may carry: the updater's frame buffers are 1024 bytes. */
    constexpr size_t maxAnswerPayload = static_cast<size_t> (protocol::frame::maxPayloadSize);

   #if ORVIK_EMULATOR_ALSA
    constexpr bool alsaSequencerBuiltIn = true;
   #else
    constexpr bool alsaSequencerBuiltIn = false;
   #endif

    /** Longest folder + port path a Unix-domain socket address can hold. */
    constexpr size_t maxSocketPath = sizeof (sockaddr_un::sun_path) - 1;

    bool parseInteger (const std::string& text, long long minimum, long long maximum, long long& value)
    {
        if (text.empty() || std::isspace (static_cast<unsigned char> (text.front())) != 0)
            return false;

        errno = 0;
        char* end = nullptr;
        const auto parsed = std::strtoll (text.c_str(), &end, 10);

        if (errno != 0 || end == text.c_str() || *end != '\0' || parsed < minimum || parsed > maximum)
            return false;

        value = parsed;
        return true;
    }

    bool parseFloat (const std::string& text, float& value)
    {
        if (text.empty() || std::isspace (static_cast<unsigned char> (text.front())) != 0)
            return false;

        errno = 0;
        char* end = nullptr;
        const auto parsed = std::strtof (text.c_str(), &end);

        if (errno != 0 || end == text.c_str() || *end != '\0' || ! std::isfinite (parsed))
            return false;

        value = parsed;
        return true;
    }

    std::vector<std::string> split (const std::string& text, char separator)
    {
        std::vector<std::string> parts (1);

        for (auto c : text)
        {
            if (c == separator)
                parts.emplace_back();
            else
                parts.back() += c;
        }

        return parts;
    }

    bool parseVersion (const std::string& text, std::array<uint8_t, 4>& version)
    {
        const auto parts = split (text, '.');

        if (parts.size() != 4)
            return false;

        for (size_t i = 0; i < 4; ++i)
        {
            long long value = 0;

            if (! parseInteger (parts[i], 0, 255, value))
                return false;

            version[i] = static_cast<uint8_t> (value);
        }

        return true;
    }

    bool parseBattery (const std::string& text, BatteryValues& battery)
    {
        const auto parts = split (text, ',');
        long long voltage = 0, adc = 0;

        if (parts.size() != 3 || ! parseInteger (parts[0], 0, 65535, voltage)
            || ! parseInteger (parts[1], 0, 65535, adc) || ! parseFloat (parts[2], battery.temperature))
            return false;

        battery.voltage = static_cast<uint16_t> (voltage);
        battery.temperatureAdc = static_cast<uint16_t> (adc);
        return true;
    }

    bool isValidPortName (const std::string& name)
    {
        return ! name.empty() && name != "." && name != ".."
            && name.find ('/') == std::string::npos && name.find ('\0') == std::string::npos;
    }
} // namespace

std::optional<std::vector<uint8_t>> parseHexBytes (const std::string& text)
{
    std::vector<uint8_t> bytes;
    int pendingNibble = -1;

    for (auto c : text)
    {
        if (c == ' ' || c == ':' || c == ',')
        {
            if (pendingNibble >= 0)
                return std::nullopt; // a byte must be two digits

            continue;
        }

        if (std::isxdigit (static_cast<unsigned char> (c)) == 0)
            return std::nullopt;

        const auto nibble = std::isdigit (static_cast<unsigned char> (c)) != 0
                                ? c - '0'
                                : std::toupper (static_cast<unsigned char> (c)) - 'A' + 10;

        if (pendingNibble < 0)
        {
            pendingNibble = nibble;
        }
        else
        {
            bytes.push_back (static_cast<uint8_t> (pendingNibble * 16 + nibble));
            pendingNibble = -1;
        }
    }

    if (pendingNibble >= 0)
        return std::nullopt;

    return bytes;
}

ParsedCommandLine parseCommandLine (const std::vector<std::string>& arguments)
{
    ParsedCommandLine result;
    auto& options = result.options;
    auto& faults = options.faults;

    // Handlers for the options that take a value; each returns false when the value is bad.
    using ValueHandler = std::function<bool (const std::string&)>;

    auto milliseconds = [] (std::optional<int>& target)
    {
        return [&target] (const std::string& value)
        {
            long long parsed = 0;

            if (! parseInteger (value, 0, INT_MAX, parsed))
                return false;

            target = static_cast<int> (parsed);
            return true;
        };
    };

    auto integer = [] (int& target, long long lowest, long long highest)
    {
        return [&target, lowest, highest] (const std::string& value)
        {
            long long parsed = 0;

            if (! parseInteger (value, lowest, highest, parsed))
                return false;

            target = static_cast<int> (parsed);
            return true;
        };
    };

    auto chunkNumber = [] (std::set<int>& target)
    {
        return [&target] (const std::string& value)
        {
            long long parsed = 0;

            if (! parseInteger (value, 0, (1 << 20) - 1, parsed))
                return false;

            target.insert (static_cast<int> (parsed));
            return true;
        };
    };

    auto text = [] (std::string& target, size_t maximumLength)
    {
        return [&target, maximumLength] (const std::string& value)
        {
            if (value.size() > maximumLength)
                return false;

            target = value;
            return true;
        };
    };

    const std::map<std::string, ValueHandler> valueOptions {
        { "--dir", [&] (const std::string& value) { options.folder = value; return ! value.empty(); } },
        { "--tcp", [&] (const std::string& value) { options.tcpFolder = value; return ! value.empty(); } },
        { "--name", [&] (const std::string& value) { options.portName = value; return isValidPortName (value); } },
        { "--device-name", text (options.deviceName, maxAnswerPayload) },
        { "--serial", text (options.serialNumber, maxAnswerPayload) },
        { "--fw-version", [&] (const std::string& value) { return parseVersion (value, options.fwVersion); } },
        { "--bt-version", text (options.btVersion, 4) },
        { "--status", [&] (const std::string& value)
          {
              // The status travels as a raw SysEx data byte, so it must stay below 0x80.
              long long parsed = 0;
              if (! parseInteger (value, 0, protocol::sysex::dataMask, parsed))
                  return false;
              options.status = static_cast<uint8_t> (parsed);
              return true;
          } },
        { "--battery", [&] (const std::string& value) { return parseBattery (value, options.battery); } },
        { "--identity", [&] (const std::string& value)
          {
              auto bytes = parseHexBytes (value);
              if (! bytes || bytes->size() > maxAnswerPayload)
                  return false;
              options.identity = *bytes;
              return true;
          } },
        { "--plug-after", milliseconds (options.plugAfterMs) },
        { "--unplug-after", milliseconds (options.unplugAfterMs) },
        { "--save-flash", [&] (const std::string& value) { options.saveFlashPath = value; return ! value.empty(); } },
        { "--latency", integer (options.latencyMs, 0, 60000) },
        { "--reenumerate-ms", integer (options.reenumerationMs, 0, 600000) },
        { "--split-sysex", integer (options.sysexEventBytes, 1, 65536) },
        { "--bt-stop-at", [&] (const std::string& value)
          {
              long long parsed = 0;
              if (! parseInteger (value, 0, 100, parsed))
                  return false;
              faults.bluetoothStopAtPercent = static_cast<int> (parsed);
              return true;
          } },
        { "--bt-fail-code", [&] (const std::string& value)
          {
              // 0 would be success: a failure code is any other 32-bit value.
              long long parsed = 0;
              if (! parseInteger (value, INT32_MIN, INT32_MAX, parsed) || parsed == 0)
                  return false;
              faults.bluetoothFailCode = static_cast<int32_t> (parsed);
              return true;
          } },
        { "--refuse-chunk", chunkNumber (faults.refuseChunkOnce) },
        { "--refuse-chunk-always", chunkNumber (faults.refuseChunkAlways) },
        { "--refuse-chunk-twice", chunkNumber (faults.refuseChunkTwice) },
        { "--drop-reply", [&] (const std::string& value)
          {
              const auto kind = replyKindFromName (value);
              if (! kind)
                  return false;
              faults.dropReplyOnce.insert (*kind);
              return true;
          } },
        { "--drop-ack", chunkNumber (faults.dropAckChunks) },
        { "--duplicate-ack", chunkNumber (faults.duplicateAckChunks) },
        { "--stale-ack", [&] (const std::string& value)
          {
              // Chunk 0 has no previous chunk whose acknowledgement could be repeated.
              std::set<int> chunk;
              if (! chunkNumber (chunk) (value) || *chunk.begin() == 0)
                  return false;
              faults.staleAckChunks.insert (*chunk.begin());
              return true;
          } },
        { "--chatter-at-chunk", [&] (const std::string& value)
          {
              std::set<int> chunk;
              if (! chunkNumber (chunk) (value))
                  return false;
              faults.chatterAtChunk = *chunk.begin();
              return true;
          } },
        { "--flood-identify", [&] (const std::string& value)
          {
              long long parsed = 0;
              if (! parseInteger (value, 1, 10000, parsed))
                  return false;
              faults.identifyFlood = static_cast<int> (parsed);
              return true;
          } },
        { "--unplug-at-chunk", [&] (const std::string& value)
          {
              std::set<int> chunk;
              if (! chunkNumber (chunk) (value))
                  return false;
              faults.unplugAtChunk = *chunk.begin();
              return true;
          } },
    };

    const std::map<std::string, bool*> flagOptions {
        { "--trace", &options.trace },
        { "--alsa", &options.alsaSequencer },
        { "--same-client", &options.alsaSameClient },
        { "--unplugged", &options.startUnplugged },
        { "--silent-bootloader", &faults.silentBootloader },
        { "--silent-frames", &faults.silentFrames },
        { "--silent-bt-reset", &faults.silentBluetoothReset },
        { "--noise", &faults.noise },
        { "--silent-probe", &faults.silentProbe },
        { "--endless-sysex", &faults.endlessSysex },
        { "--bt-absent", &faults.bluetoothAbsent },
        { "--bt-refuse", &faults.bluetoothRefuse },
        { "--split-replies", &faults.splitReplies },
    };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            result.helpRequested = true;
            return result;
        }

        if (auto flag = flagOptions.find (argument); flag != flagOptions.end())
        {
            *flag->second = true;
            continue;
        }

        auto handler = valueOptions.find (argument);

        if (handler == valueOptions.end())
        {
            result.error = "unknown option: " + argument;
            return result;
        }

        if (i + 1 >= arguments.size())
        {
            result.error = "missing value after " + argument;
            return result;
        }

        const auto& value = arguments[++i];

        if (! handler->second (value))
        {
            result.error = "invalid value for " + argument + ": \"" + value + "\"";
            return result;
        }
    }

    if (options.folder.empty())
    {
        result.error = "--dir FOLDER is required";
        return result;
    }

    if (options.alsaSequencer && ! alsaSequencerBuiltIn)
    {
        result.error = "--alsa: this emulator was built without ALSA";
        return result;
    }

    if (options.sysexEventBytes > 0 && ! options.alsaSequencer)
    {
        result.error = "--split-sysex needs --alsa (a virtual port carries every message whole)";
        return result;
    }

    if (options.alsaSameClient && ! options.alsaSequencer)
    {
        result.error = "--same-client needs --alsa (a virtual port has no client number)";
        return result;
    }

    // The sockets are <folder>/in/<name>, <folder>/out/<name>, and short temporary names in
    // <folder> while a port is being made; all must fit a socket address.
    const auto longestEntry = std::max<size_t> (options.portName.size() + 4, 32);

    if (options.folder.size() + 1 + longestEntry > maxSocketPath)
        result.error = "--dir and --name give socket paths longer than "
                       + std::to_string (maxSocketPath) + " bytes";

    return result;
}

const char* usageText()
{
    return "Usage: orvik-go-emulator --dir FOLDER [options]\n"
           "A virtual Orvik GO amplifier on virtual MIDI ports in FOLDER (in/ and out/).\n"
           "\n"
           "  --name TEXT               port name (default \"Orvik GO\")\n"
           "  --tcp FOLDER              also offer the ports in FOLDER as TCP ports on 127.0.0.1\n"
           "  --device-name TEXT        answer to the device-name request (default \"Orvik GO\")\n"
           "  --serial TEXT             answer to the serial-number request (default \"OG26A0000001\")\n"
           "  --fw-version a.b.c.d      MCU firmware version (default 1.12.0.0)\n"
           "  --bt-version TEXT         Bluetooth firmware version, up to 4 chars (default \"1.06\")\n"
           "  --status N                initial firmware status, 0-127 (default 1 = normal)\n"
           "  --battery V,ADC,TEMP      battery record (default 3700,1234,25.5)\n"
           "  --identity HEXBYTES       identify payload (default 4F470100)\n"
           "  --trace                   print RX/TX messages and plug changes to stdout\n"
           "  --unplugged               start unplugged\n"
           "  --plug-after MS           plug MS milliseconds after start\n"
           "  --unplug-after MS         unplug MS milliseconds after start\n"
           "  --save-flash FILE         write the flash contents after each update and on exit\n"
           "  --latency MS              wait MS milliseconds before every reply\n"
           "  --reenumerate-ms MS       after SetFwStatus 0 the ports stay away MS milliseconds\n"
           "                            (default 1000)\n"
           "  --alsa                    offer the amplifier as the ALSA sequencer client and port\n"
           "                            --name instead of virtual ports (FOLDER keeps the\n"
           "                            Bluetooth module's endpoint)\n"
           "  --split-sysex N           with --alsa: send every SysEx in events of at most N bytes\n"
           "  --same-client             with --alsa: unplugging removes only the port, so the amplifier\n"
           "                            comes back at the same client and port number\n"
           "  --refuse-chunk K          refuse chunk K once (repeatable)\n"
           "  --refuse-chunk-always K   refuse every attempt of chunk K (repeatable)\n"
           "  --refuse-chunk-twice K    refuse the first two attempts of chunk K (repeatable)\n"
           "  --drop-reply NAME         swallow the first reply of that kind once: RetFwStatus,\n"
           "                            RetFwInfo, RetBattStatus, RetWriteFlash, name, serial, reset\n"
           "  --silent-bootloader       ignore all ASCII bootloader commands\n"
           "  --silent-frames           ignore numbered frames except the identify probe\n"
           "  --silent-bt-reset         ignore the Bluetooth-module factory reset\n"
           "  --noise                   send junk packets before every reply\n"
           "  --unplug-at-chunk K       on first receiving chunk K unplug without replying, for good\n"
           "  --silent-probe            ignore the identify probe (the amplifier is not found)\n"
           "  --bt-absent               no Bluetooth module endpoint in Bluetooth update mode\n"
           "  --bt-refuse               the Bluetooth module refuses every download\n"
           "  --bt-stop-at PERCENT      the Bluetooth module stops answering at PERCENT (0-100)\n"
           "  --bt-fail-code N          the Bluetooth module ends a good download with code N (not 0)\n"
           "  --drop-ack K              store chunk K but swallow its first acknowledgement (repeatable)\n"
           "  --duplicate-ack K         acknowledge chunk K twice (repeatable)\n"
           "  --stale-ack K             before chunk K's acknowledgement, repeat chunk K-1's (K >= 1, repeatable)\n"
           "  --split-replies           send every reply in two packets\n"
           "  --chatter-at-chunk K      on chunk K, answer nothing but a RetFwStatus every 100 ms, once\n"
           "  --flood-identify N        send N identify answers for slot 0, in one packet, before every bootloader reply\n"
           "  --endless-sysex           answer the first message after the identify probe with F0 and then\n"
           "                            data bytes without end (2 MB/s in 256-byte pieces)\n"
           "\n"
           "SIGUSR1 unplugs, SIGUSR2 plugs, SIGTERM/SIGINT end the emulator.\n";
}
} // namespace emulator
