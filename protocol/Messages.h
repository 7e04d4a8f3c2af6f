#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qmmsgpack
{
/** A message that travels as the payload of a numbered command frame. */
class CAbstractMessage
{
public:
    virtual ~CAbstractMessage() = default;

    /** Writes the payload into buffer (capacity bytes). On true, data points at the payload
        and length is its size; a message without payload leaves both as they were.
        False when the payload does not fit. */
    virtual bool pack (uint8_t* buffer, int capacity, uint8_t*& data, int& length) = 0;

    /** Fills the message from exactly length payload bytes. */
    virtual bool unpack (const uint8_t* data, int length) = 0;
};

/** A message whose content is one value of type T. */
template <typename T>
class CMessage : public CAbstractMessage
{
public:
    CMessage() = default;
    explicit CMessage (T initialValue) : value (std::move (initialValue)) {}

    T value {};
};

/** The empty message: packs to nothing, accepts any answer. */
class CNull : public CMessage<std::nullptr_t>
{
public:
    bool pack (uint8_t*, int, uint8_t*&, int&) override { return true; }
    bool unpack (const uint8_t*, int) override { return true; }
};
} // namespace qmmsgpack

namespace bootloader
{
/** Carries payload bytes unchanged in a std::string, zero bytes included. */
class StdStringPacker : public qmmsgpack::CMessage<std::string>
{
public:
    bool pack (uint8_t* buffer, int capacity, uint8_t*& data, int& length) override;
    bool unpack (const uint8_t* data, int length) override;
};
} // namespace bootloader
