#pragma once

// A device for the wire tests: records every message sent and can answer each one at once
// through the real receive path (onBytesReceived), as the MIDI input thread would.

#include "device/AmplifierDevice.h"
#include "session/Bootloader.h"
#include "protocol/SevenBits.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace wiretest
{
using Bytes = std::vector<uint8_t>;

/** F0, the ASCII name, the payload bytes, F7. */
inline Bytes asciiMessage (const std::string& name, const Bytes& payload = {})
{
    Bytes message;
    message.reserve (name.size() + payload.size() + 2);
    message.push_back (0xF0);

    for (auto c : name)
        message.push_back (static_cast<uint8_t> (c));

    for (auto b : payload)
        message.push_back (b);

    message.push_back (0xF7);
    return message;
}

/** A reply carrying record bytes seven-bit packed after its name. */
inline Bytes recordReply (const std::string& name, const uint8_t* record, int size)
{
    Bytes packed (static_cast<size_t> (protocol::packedSize (size)));
    protocol::encodeSevenBits (packed.data(), record, size);
    return asciiMessage (name, packed);
}

inline Bytes fwInfoReply (const protocol::bootloader::FwInfo& info)
{
    uint8_t record[protocol::bootloader::FwInfo::size];
    info.toBytes (record);
    return recordReply ("RetFwInfo", record, protocol::bootloader::FwInfo::size);
}

inline Bytes battStatusReply (const protocol::bootloader::BattStatus& status)
{
    uint8_t record[protocol::bootloader::BattStatus::size];
    status.toBytes (record);
    return recordReply ("RetBattStatus", record, protocol::bootloader::BattStatus::size);
}

/** "RetWriteFlash", the acknowledged chunk's byte offset in four seven-bit groups, the
    write status. */
inline Bytes writeFlashReply (uint8_t status, uint32_t offset = 0)
{
    return asciiMessage ("RetWriteFlash", { static_cast<uint8_t> (offset & 0x7F), static_cast<uint8_t> ((offset >> 7) & 0x7F),
                                            static_cast<uint8_t> ((offset >> 14) & 0x7F),
                                            static_cast<uint8_t> ((offset >> 21) & 0x7F), status });
}

inline bool startsWithName (const Bytes& message, const std::string& name)
{
    return message.size() > name.size() && std::memcmp (message.data() + 1, name.data(), name.size()) == 0;
}

class ScriptedDevice : public device::AmplifierDevice
{
public:
    using Responder = std::function<void (ScriptedDevice&, const Bytes&)>;

    ScriptedDevice() = default;

    bool open() override
    {
        ++openCount;
        return openResult;
    }

    void close() override { ++closeCount; }

    device::ListedPorts listPorts() const override { return listing ? listing() : device::ListedPorts { 1, 1 }; }

    /** Hands bytes to the receive path as if they had come from the amplifier. */
    void deliver (const Bytes& bytes) { onBytesReceived (bytes.data(), static_cast<int> (bytes.size())); }

    /** Messages sent whose name (from offset 1) is name. */
    int countSent (const std::string& name) const
    {
        int count = 0;

        for (auto& message : sent)
            count += startsWithName (message, name) ? 1 : 0;

        return count;
    }

    std::vector<Bytes> sent;
    Responder responder;                           ///< answers each sent message, if set
    std::function<bool (const Bytes&)> refuseSend; ///< true makes that send fail
    std::function<device::ListedPorts()> listing;  ///< what the port lists show; empty: one port of each
    int openCount = 0;
    int closeCount = 0;
    bool openResult = true;

protected:
    bool writeRaw (const uint8_t* data, int length) override
    {
        Bytes message (data, data + length);

        if (refuseSend && refuseSend (message))
            return false;

        sent.push_back (message);

        if (responder)
            responder (*this, message);

        return true;
    }
};
} // namespace wiretest
