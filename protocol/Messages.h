#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace protocol::bootloader
{
/** What travels as the payload of a numbered command frame, before seven-bit packing. */
class FramePayload
{
public:
    virtual ~FramePayload() = default;

    /** Writes the payload into buffer (capacity bytes). On true, data points at the payload
        and length is its size; a payload of nothing leaves both as they were.
        False when the payload does not fit. */
    virtual bool pack (uint8_t* buffer, int capacity, uint8_t*& data, int& length) = 0;

    /** Fills the payload from exactly length unpacked bytes. */
    virtual bool unpack (const uint8_t* data, int length) = 0;
};

/** A payload whose content is one value of type T. */
template <typename T>
class PayloadValue : public FramePayload
{
public:
    PayloadValue() = default;
    explicit PayloadValue (T initialValue) : value (std::move (initialValue)) {}

    T value {};
};

/** The empty payload of a request: packs to nothing, accepts any answer. */
class EmptyPayload : public PayloadValue<std::nullptr_t>
{
public:
    bool pack (uint8_t*, int, uint8_t*&, int&) override { return true; }
    bool unpack (const uint8_t*, int) override { return true; }
};

/** Carries payload bytes unchanged in a std::string, zero bytes included. */
class StdStringPacker : public PayloadValue<std::string>
{
public:
    bool pack (uint8_t* buffer, int capacity, uint8_t*& data, int& length) override;
    bool unpack (const uint8_t* data, int length) override;
};
} // namespace protocol::bootloader
