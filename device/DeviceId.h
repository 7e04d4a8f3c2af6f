#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace device
{
/** The identity of one discovered amplifier.

    Bytes 0-3 are the first four decoded payload bytes of its identify reply (zero when the
    payload is shorter); bytes 4-7 are the reply's total length, little-endian.
*/
struct DeviceId
{
    std::array<uint8_t, 8> bytes {};

    /** Builds the identity from the decoded identify payload and the reply's length. */
    static DeviceId fromIdentifyReply (const uint8_t* decodedPayload, int payloadLength, int replyLength)
    {
        DeviceId id;

        for (int i = 0; i < 4 && i < payloadLength; ++i)
            id.bytes[static_cast<size_t> (i)] = decodedPayload[i];

        const auto length = static_cast<uint32_t> (replyLength);

        for (int i = 0; i < 4; ++i)
            id.bytes[static_cast<size_t> (4 + i)] = static_cast<uint8_t> (length >> (8 * i));

        return id;
    }

    bool operator== (const DeviceId& other) const noexcept { return bytes == other.bytes; }
    bool operator!= (const DeviceId& other) const noexcept { return bytes != other.bytes; }
};

/** A MIDI port as the amplifier is found on it again after it re-enumerated: its name, and
    which of the ports carrying that name it is (0 for the first), since positions in the port
    lists change whenever any device comes or goes. */
struct PortName
{
    std::string name;
    int occurrence = 0;
};

/** One port of a system's port list: its name, and where the device behind it is plugged in
    (see platform::usbLocationOfMidiPort), which stays the same when the device enumerates again. */
struct ListedPort
{
    std::string name;
    std::string usbLocation; ///< empty where the system does not tell
};

/** A port list in the system's order. */
using PortList = std::vector<ListedPort>;

/** One entry of the found-devices list: an identity, the MIDI port positions it answered on at
    discovery, the names of those ports, by which it is opened, and where it is plugged in. */
struct FoundDevice
{
    DeviceId id;
    int32_t inputPort = -1;
    int32_t outputPort = -1;
    PortName input;
    PortName output;

    /** The USB location of both its ports' device; empty when the system does not tell (or
        tells two different ones). Where it is known, the amplifier is opened only at it. */
    std::string usbLocation;
};
} // namespace device
