#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qm
{
using ByteString = std::vector<uint8_t>;

/** A reversible transformation of byte strings, with size predictions both ways. */
class MessageCodec
{
public:
    virtual ~MessageCodec() = default;

    virtual ByteString encode (const ByteString& input) = 0;
    virtual ByteString decode (const ByteString& input) = 0;
    virtual int encodedSize (int inputSize) const = 0;
    virtual int decodedSize (int inputSize) const = 0;
};

/** Seven-bit packing of a payload. */
class SevenBitsCodec : public MessageCodec
{
public:
    ByteString encode (const ByteString& input) override;
    ByteString decode (const ByteString& input) override;
    int encodedSize (int inputSize) const override;
    int decodedSize (int inputSize) const override;
};

/** Wraps already-packed bytes in a numbered command frame and unwraps them again.

    decode checks only the checksum: it throws std::runtime_error ("checksum mismatched")
    when byte 3 does not match, and rejects input shorter than a frame.
*/
class SysExCommandCodec : public MessageCodec
{
public:
    SysExCommandCodec (uint8_t index, uint8_t kind, uint8_t command);

    ByteString encode (const ByteString& input) override;
    ByteString decode (const ByteString& input) override;
    int encodedSize (int inputSize) const override;
    int decodedSize (int inputSize) const override;

private:
    uint8_t header[6];
};

/** An ordered list of codecs: encode runs front to back, decode back to front. */
class MessageStackCodec : public MessageCodec
{
public:
    ByteString encode (const ByteString& input) override;
    ByteString decode (const ByteString& input) override;
    int encodedSize (int inputSize) const override;
    int decodedSize (int inputSize) const override;

    /** Appends a codec to the end of the stack. */
    virtual void addCodec (std::unique_ptr<MessageCodec> codec);

protected:
    std::vector<std::unique_ptr<MessageCodec>> codecs;
};

/** The amplifier's stack: seven-bit packing, then the numbered frame.
    encode turns a raw payload into a complete frame, decode a complete frame into the payload.
    Its stack is fixed, so addCodec throws std::logic_error.
*/
class OstraSeriesStackCodec : public MessageStackCodec
{
public:
    OstraSeriesStackCodec (uint8_t index, uint8_t kind, uint8_t command);

    void addCodec (std::unique_ptr<MessageCodec> codec) override;
};
} // namespace qm
