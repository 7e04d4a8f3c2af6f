/*
 * Turns the command line into an EmulatorOptions value, an error text or a request for help. One
 * option table drives both the parsing and the usage text: a row holds a name, a value name, a
 * help text and a closure that writes straight into the options object the table was built for,
 * which must therefore outlive the table. parseCommandLine() applies the arguments from left to
 * right and checks combinations afterwards, because an option may come before the one it depends
 * on.
 */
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
#include <string>
#include <vector>

namespace emulator
{
namespace
{
    /** Longest payload a numbered answer may carry: the updater's frame buffers are 1024 bytes. */
    constexpr size_t maxAnswerPayload = static_cast<size_t> (protocol::frame::maxPayloadSize);

   #if ORVIK_EMULATOR_ALSA
    // A constant rather than another conditional block, so parseCommandLine() compiles the same
    // check in both builds.
    constexpr bool alsaSequencerBuiltIn = true;
   #else
    constexpr bool alsaSequencerBuiltIn = false;
   #endif

    /** Longest folder + port path a Unix-domain socket address can hold. */
    constexpr size_t maxSocketPath = sizeof (sockaddr_un::sun_path) - 1;

    // Accepts a decimal number that fills the text and lies within both limits, and leaves value
    // alone otherwise. "12x" and "0x10" fail because the conversion stops before the end of the
    // text.
    bool parseInteger (const std::string& text, long long minimum, long long maximum, long long& value)
    {
        // strtoll() would skip leading white space, so " 5" has to be refused before the call.
        if (text.empty() || std::isspace (static_cast<unsigned char> (text.front())) != 0)
            return false;

        // strtoll() sets errno on overflow but does not clear it on success, so an older error
        // would otherwise look like a bad number.
        errno = 0;
        char* end = nullptr;
        const auto parsed = std::strtoll (text.c_str(), &end, 10);

        if (errno != 0 || end == text.c_str() || *end != '\0' || parsed < minimum || parsed > maximum)
            return false;

        value = parsed;
        return true;
    }

    // Works like parseInteger(), without limits but with a test for finite values, because
    // strtof() also reads "nan" and "inf" as numbers.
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

    // Empty parts are kept, so n separators give n + 1 parts and the callers can check the exact
    // count. "1..2" gives "1", "" and "2", and an empty text gives one empty part.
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

        // The temperature is parsed last, straight into the record, so a failure in any part
        // leaves battery unchanged. The limit of 65535 makes the casts below lossless.
        if (parts.size() != 3 || ! parseInteger (parts[0], 0, 65535, voltage)
            || ! parseInteger (parts[1], 0, 65535, adc) || ! parseFloat (parts[2], battery.temperature))
            return false;

        battery.voltage = static_cast<uint16_t> (voltage);
        battery.temperatureAdc = static_cast<uint16_t> (adc);
        return true;
    }

    /** A USB vendor or product ID: one to four hex digits. */
    bool parseHexId (const std::string& text, uint16_t& id)
    {
        if (text.empty() || text.size() > 4)
            return false;

        // parseHexBytes() wants two digits for each byte, so an odd count gets a leading zero: "1"
        // is read as "01". The bytes are then joined with the high one first, so "1209" gives 0x12
        // * 256 + 0x09 = 0x1209.
        const auto bytes = parseHexBytes (std::string (text.size() % 2, '0') + text);

        if (! bytes)
            return false;

        id = 0;

        for (auto byte : *bytes)
            id = static_cast<uint16_t> (id * 256 + byte);

        return true;
    }

    // The name becomes a file name inside the port folders. A slash would lead into another
    // folder, "." and ".." name folders themselves, and a zero byte would end the path early when
    // it is passed on as a C string.
    bool isValidPortName (const std::string& name)
    {
        return ! name.empty() && name != "." && name != ".."
            && name.find ('/') == std::string::npos && name.find ('\0') == std::string::npos;
    }
} // namespace

// Separators may stand between bytes but not inside one: "4F 47" and "4F47" give the same two
// bytes, while "4 F" and "4F4" are refused. An empty text is valid and gives an empty vector,
// which differs from no result.
std::optional<std::vector<uint8_t>> parseHexBytes (const std::string& text)
{
    std::vector<uint8_t> bytes;
    // The high digit of a byte still waiting for its low one, or -1 when none is open; 0 would not
    // do, since it is a digit.
    int pendingNibble = -1;

    for (auto c : text)
    {
        if (c == ' ' || c == ':' || c == ',')
        {
            if (pendingNibble >= 0)
                return std::nullopt; // a byte must be two digits

            continue;
        }

        // The cast matters because the character functions are undefined for the negative values a
        // plain char can have.
        if (std::isxdigit (static_cast<unsigned char> (c)) == 0)
            return std::nullopt;

        // Both letter cases work: "f" and "F" give 15, so "4F" ends up as 4 * 16 + 15 = 79.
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

namespace
{
    /** One option: its name, the name of its value (none for a flag), its help (further lines
        after a newline; none keeps it out of the option list), and what it does with the value
        (a flag is given an empty one), false for a bad value. */
    struct Option
    {
        const char* name;
        const char* valueName;
        const char* help;
        std::function<bool (const std::string&)> apply;
    };

    /** Every option, in the order of the usage text, applied to options. */
    std::vector<Option> optionTable (EmulatorOptions& options)
    {
        auto& faults = options.faults;

        // This helper and the ones after it each return a closure for one field. They capture the
        // field passed in by reference, so they stay usable after the helper and this function
        // have returned, as long as the options object exists.
        auto flag = [] (bool& target)
        {
            return [&target] (const std::string&)
            {
                target = true;
                return true;
            };
        };

        // The optional target keeps "given as 0" apart from "not given". The INT_MAX limit makes
        // the cast lossless.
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

        // The limits are copied into the closure, while the target is held by reference. Both
        // limits have to fit an int, because the result is cast to one.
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

        // A WriteFlash offset has four groups of seven bits, 28 in all, and a chunk covers 256
        // bytes, so the highest chunk number is 2^28 / 256 - 1 = 1048575. Repeating the option
        // adds to the set, and a number given twice counts once.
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

        // One chunk number kept as the only one (for the faults that happen at one chunk).
        auto oneChunk = [chunkNumber] (std::optional<int>& target)
        {
            // Borrows the range check of chunkNumber through a temporary set that holds one number
            // afterwards. The helper is captured by copy because it is a local variable that is
            // gone when the closure runs. Unlike with the sets, a later use of the option replaces
            // the earlier number.
            return [&target, chunkNumber] (const std::string& value)
            {
                std::set<int> chunk;

                if (! chunkNumber (chunk) (value))
                    return false;

                target = *chunk.begin();
                return true;
            };
        };

        // The limit counts bytes, not characters, so text with multi-byte characters reaches it
        // sooner. An empty text is accepted.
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

        // An empty value has to be refused because parseCommandLine() reads an empty folder or
        // controller as "option not given". It is stored before the test, but the false result
        // makes the parser stop with an error.
        auto nonEmpty = [] (std::string& target)
        {
            return [&target] (const std::string& value)
            {
                target = value;
                return ! value.empty();
            };
        };

        // parseCommandLine() takes the first row whose name matches, so names have to be unique.
        // The row order is also the order of the help. A null value name makes a row a flag, and a
        // row with a value name consumes the next argument.
        return {
            { "--name", "TEXT", "port name (default \"Orvik GO\")",
              [&] (const std::string& value) { options.portName = value; return isValidPortName (value); } },
            { "--tcp", "FOLDER", "also offer the ports in FOLDER as TCP ports on 127.0.0.1", nonEmpty (options.tcpFolder) },
            { "--device-name", "TEXT", "answer to the device-name request (default \"Orvik GO\")", text (options.deviceName, maxAnswerPayload) },
            { "--serial", "TEXT", "answer to the serial-number request (default \"OG26A0000001\")", text (options.serialNumber, maxAnswerPayload) },
            { "--fw-version", "a.b.c.d", "MCU firmware version (default 1.12.0.0)",
              [&] (const std::string& value) { return parseVersion (value, options.fwVersion); } },
            { "--bt-version", "TEXT", "Bluetooth firmware version, up to 4 chars (default \"1.06\")", text (options.btVersion, 4) },
            { "--status", "N", "initial firmware status, 0-127 (default 1 = normal)",
              [&] (const std::string& value)
              {
                  // The status travels as a raw SysEx data byte, so it must stay below 0x80.
                  long long parsed = 0;
                  if (! parseInteger (value, 0, protocol::sysex::dataMask, parsed))
                      return false;
                  options.status = static_cast<uint8_t> (parsed);
                  return true;
              } },
            { "--battery", "V,ADC,TEMP", "battery record (default 3700,1234,25.5)",
              [&] (const std::string& value) { return parseBattery (value, options.battery); } },
            { "--identity", "HEXBYTES", "identify payload (default 4F470100)",
              [&] (const std::string& value)
              {
                  auto bytes = parseHexBytes (value);
                  // An empty payload passes, since parseHexBytes() returns an empty vector for it
                  // rather than no result.
                  if (! bytes || bytes->size() > maxAnswerPayload)
                      return false;
                  options.identity = *bytes;
                  return true;
              } },
            { "--trace", nullptr, "print RX/TX messages and plug changes to stdout", flag (options.trace) },
            { "--unplugged", nullptr, "start unplugged", flag (options.startUnplugged) },
            { "--plug-after", "MS", "plug MS milliseconds after start", milliseconds (options.plugAfterMs) },
            { "--unplug-after", "MS", "unplug MS milliseconds after start", milliseconds (options.unplugAfterMs) },
            { "--save-flash", "FILE", "write the flash contents after each update and on exit", nonEmpty (options.saveFlashPath) },
            { "--latency", "MS", "wait MS milliseconds before every reply", integer (options.latencyMs, 0, 60000) },
            { "--reenumerate-ms", "MS", "after SetFwStatus 0 the ports stay away MS milliseconds\n(default 1000)",
              integer (options.reenumerationMs, 0, 600000) },
            { "--alsa", nullptr,
              "offer the amplifier as the ALSA sequencer client and port\n--name instead of virtual ports (FOLDER keeps the\n"
              "Bluetooth module's endpoint)",
              flag (options.alsaSequencer) },
            { "--split-sysex", "N", "with --alsa: send every SysEx in events of at most N bytes", integer (options.sysexEventBytes, 1, 65536) },
            { "--same-client", nullptr,
              "with --alsa: unplugging removes only the port, so the amplifier\ncomes back at the same client and port number",
              flag (options.alsaSameClient) },
            { "--usb", "CONTROLLER",
              "offer the amplifier as a USB-MIDI gadget bound to the device\ncontroller CONTROLLER (e.g. dummy_udc.0); the host's driver\n"
              "names its port \"<--name> MIDI 1\"",
              nonEmpty (options.usb.controller) },
            { "--usb-serial", "TEXT", "with --usb: the USB serial-number string (default none)", nonEmpty (options.usb.serialNumber) },
            { "--usb-ids", "VID:PID", "with --usb: vendor and product ID in hex (default 1209:0001,\ntest values)",
              [&] (const std::string& value)
              {
                  // Exactly one colon is required, as in "1209:0001". With a bad second part the
                  // vendor ID is already stored, but the false result ends the parsing.
                  const auto parts = split (value, ':');
                  return parts.size() == 2 && parseHexId (parts[0], options.usb.vendorId) && parseHexId (parts[1], options.usb.productId);
              } },
            { "--usb-update-pid", "PID", "with --usb: in update mode enumerate with product ID PID (hex)",
              [&] (const std::string& value)
              {
                  // Parsed into a local first, so the field is set only from a valid ID and its
                  // being set can be taken as "option given" in the later checks.
                  uint16_t id = 0;
                  if (! parseHexId (value, id))
                      return false;
                  options.usb.updateModeProductId = id;
                  return true;
              } },
            { "--refuse-chunk", "K", "refuse chunk K once (repeatable)", chunkNumber (faults.refuseChunkOnce) },
            { "--refuse-chunk-always", "K", "refuse every attempt of chunk K (repeatable)", chunkNumber (faults.refuseChunkAlways) },
            { "--refuse-chunk-twice", "K", "refuse the first two attempts of chunk K (repeatable)", chunkNumber (faults.refuseChunkTwice) },
            { "--drop-reply", "NAME",
              "swallow the first reply of that kind once: RetFwStatus,\nRetFwInfo, RetBattStatus, RetWriteFlash, name, serial, reset",
              [&] (const std::string& value)
              {
                  const auto kind = replyKindFromName (value);
                  if (! kind)
                      return false;
                  // Different kinds add up over several uses of the option; the same kind twice
                  // has no further effect.
                  faults.dropReplyOnce.insert (*kind);
                  return true;
              } },
            { "--silent-bootloader", nullptr, "ignore all ASCII bootloader commands", flag (faults.silentBootloader) },
            { "--silent-frames", nullptr, "ignore numbered frames except the identify probe", flag (faults.silentFrames) },
            { "--silent-bt-reset", nullptr, "ignore the Bluetooth-module factory reset", flag (faults.silentBluetoothReset) },
            { "--noise", nullptr, "send junk packets before every reply", flag (faults.noise) },
            { "--unplug-at-chunk", "K", "on first receiving chunk K unplug without replying, for good", oneChunk (faults.unplugAtChunk) },
            { "--silent-probe", nullptr, "ignore the identify probe (the amplifier is not found)", flag (faults.silentProbe) },
            { "--bt-absent", nullptr, "no Bluetooth module endpoint in Bluetooth update mode", flag (faults.bluetoothAbsent) },
            { "--bt-refuse", nullptr, "the Bluetooth module refuses every download", flag (faults.bluetoothRefuse) },
            { "--bt-stop-at", "PERCENT", "the Bluetooth module stops answering at PERCENT (0-100)",
              [&] (const std::string& value)
              {
                  long long parsed = 0;
                  // 0 is a useful value: it makes the module fall silent at the first data packet,
                  // because zero bytes received already reach 0 percent.
                  if (! parseInteger (value, 0, 100, parsed))
                      return false;
                  faults.bluetoothStopAtPercent = static_cast<int> (parsed);
                  return true;
              } },
            { "--bt-fail-code", "N", "the Bluetooth module ends a good download with code N (not 0)",
              [&] (const std::string& value)
              {
                  // 0 would be success: a failure code is any other 32-bit value.
                  long long parsed = 0;
                  if (! parseInteger (value, INT32_MIN, INT32_MAX, parsed) || parsed == 0)
                      return false;
                  faults.bluetoothFailCode = static_cast<int32_t> (parsed);
                  return true;
              } },
            { "--drop-ack", "K", "store chunk K but swallow its first acknowledgement (repeatable)", chunkNumber (faults.dropAckChunks) },
            { "--duplicate-ack", "K", "acknowledge chunk K twice (repeatable)", chunkNumber (faults.duplicateAckChunks) },
            { "--stale-ack", "K", "before chunk K's acknowledgement, repeat chunk K-1's (K >= 1, repeatable)",
              [&] (const std::string& value)
              {
                  // Chunk 0 has no previous chunk whose acknowledgement could be repeated.
                  std::set<int> chunk;
                  // The order of the tests matters: the set has an element to look at only after
                  // chunkNumber has succeeded.
                  if (! chunkNumber (chunk) (value) || *chunk.begin() == 0)
                      return false;
                  faults.staleAckChunks.insert (*chunk.begin());
                  return true;
              } },
            { "--split-replies", nullptr, "send every reply in two packets", flag (faults.splitReplies) },
            { "--chatter-at-chunk", "K", "on chunk K, answer nothing but a RetFwStatus every 100 ms, once", oneChunk (faults.chatterAtChunk) },
            { "--flood-identify", "N", "send N identify answers for slot 0, in one packet, before every bootloader reply",
              [&] (const std::string& value)
              {
                  long long parsed = 0;
                  if (! parseInteger (value, 1, 10000, parsed))
                      return false;
                  faults.identifyFlood = static_cast<int> (parsed);
                  return true;
              } },
            { "--endless-sysex", nullptr,
              "answer the first message after the identify probe with F0 and then\ndata bytes without end (2 MB/s in 256-byte pieces)",
              flag (faults.endlessSysex) },
            // Required, so written in the usage's first line rather than among the options.
            { "--dir", "FOLDER", nullptr, nonEmpty (options.folder) },
        };
    }
} // namespace

// Stops at the first problem it meets and reports it in error, so an empty error together with
// helpRequested false means the options can be used. Options may come in any order, and for those
// that hold a single value the last use counts.
ParsedCommandLine parseCommandLine (const std::vector<std::string>& arguments)
{
    ParsedCommandLine result;
    auto& options = result.options;
    // The table's closures point into result.options, so they fill the result directly and nothing
    // has to be copied back at the end.
    const auto table = optionTable (options);

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Help ends the parsing at once, before the check for --dir, so "--help" works alone. An
        // error in an earlier argument is still returned first.
        if (argument == "--help" || argument == "-h")
        {
            result.helpRequested = true;
            return result;
        }

        // Names must match in full: neither a shortened name nor the form "--name=TEXT" is found.
        const auto option = std::find_if (table.begin(), table.end(), [&] (const Option& o) { return argument == o.name; });

        if (option == table.end())
        {
            result.error = "unknown option: " + argument;
            return result;
        }

        // A flag takes no value.
        if (option->valueName == nullptr)
        {
            option->apply ({});
            continue;
        }

        // Without this check a last argument that needs a value would read past the end of the
        // list.
        if (i + 1 >= arguments.size())
        {
            result.error = "missing value after " + argument;
            return result;
        }

        // The next argument is the value whatever it looks like, so "--name --trace" names the
        // port "--trace" and does not switch tracing on. Advancing i here keeps the loop from
        // reading the value as an option.
        const auto& value = arguments[++i];

        if (! option->apply (value))
        {
            result.error = "invalid value for " + argument + ": \"" + value + "\"";
            return result;
        }
    }

    // The checks from here on need the complete set of options, so they cannot be done inside the
    // closures, which see one value at a time.
    if (options.folder.empty())
    {
        result.error = "--dir FOLDER is required";
        return result;
    }

    // The option stays in the table in both builds, so a build without ALSA gives this reason
    // instead of calling it unknown.
    if (options.alsaSequencer && ! alsaSequencerBuiltIn)
    {
        result.error = "--alsa: this emulator was built without ALSA";
        return result;
    }

    // The option's own range starts at 1, so a value above zero shows that it was given.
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

    if (! options.usb.controller.empty() && options.alsaSequencer)
    {
        result.error = "--usb and --alsa exclude each other";
        return result;
    }

    // The IDs have defaults and carry no mark of being given, so they are compared with those of a
    // fresh UsbIdentity. Giving exactly the default IDs without --usb therefore raises no error.
    if (options.usb.controller.empty() && (! options.usb.serialNumber.empty() || options.usb.updateModeProductId
                                           || options.usb.vendorId != UsbIdentity().vendorId
                                           || options.usb.productId != UsbIdentity().productId))
    {
        result.error = "--usb-serial, --usb-ids and --usb-update-pid need --usb";
        return result;
    }

    // Set after the loop because --name may follow --usb on the command line.
    options.usb.product = options.portName; // the host's driver names the card after it
    options.reenumerateWhenFirmwareStarts = ! options.usb.controller.empty();

    // The sockets are <folder>/in/<name>, <folder>/out/<name>, and short temporary names in
    // <folder> while a port is being made; all must fit a socket address.
    const auto longestEntry = std::max<size_t> (options.portName.size() + 4, 32);

    // The added 4 stands for "out/", the longer of the two folder prefixes, and the 1 for the
    // slash after the folder. The default name gives 8 + 4 = 12, so the 32 kept for temporary
    // names decides. With 107 usable bytes, as on Linux, the folder may then be 74 bytes long. A
    // name starts to count once it is longer than 28 bytes.
    if (options.folder.size() + 1 + longestEntry > maxSocketPath)
        result.error = "--dir and --name give socket paths longer than "
                       + std::to_string (maxSocketPath) + " bytes";

    return result;
}

// The text is built on the first call and kept in a static string, so the returned pointer stays
// valid and the caller must not free it.
const char* usageText()
{
    static const std::string text = []
    {
        // Option and value in a column 26 characters wide, the help after it; the help's further
        // lines start under its first.
        constexpr size_t column = 26;
        // The table needs an object to refer to, but the closures are not called here, so it is
        // left with its defaults.
        EmulatorOptions unused;
        std::string usage = "Usage: orvik-go-emulator --dir FOLDER [options]\n"
                            "A virtual Orvik GO amplifier on virtual MIDI ports in FOLDER (in/ and out/).\n"
                            "\n";

        for (const auto& option : optionTable (unused))
        {
            // Skips --dir, which has no help text because the usage line above already names it.
            if (option.help == nullptr)
                continue;

            auto left = std::string (option.name) + (option.valueName != nullptr ? std::string (" ") + option.valueName : std::string());
            // "--tcp FOLDER" has 12 characters and is padded to 26. Text of 26 characters or more
            // grows by one space instead, so it is not cut and does not run into its help.
            left.resize (std::max (column, left.size() + 1), ' ');
            usage += "  " + left;

            // Each line break in the help is followed by 28 spaces, the column width plus the two
            // spaces put before the option, so further lines start under the first.
            for (const char* help = option.help; *help != '\0'; ++help)
                usage += *help == '\n' ? "\n" + std::string (column + 2, ' ') : std::string (1, *help);

            usage += "\n";
        }

        return usage + "\nSIGUSR1 unplugs, SIGUSR2 plugs, SIGTERM/SIGINT end the emulator.\n";
    }();

    return text.c_str();
}
} // namespace emulator
