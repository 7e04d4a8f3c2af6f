#pragma once

#include "session/ResultCode.h"

#include <array>
#include <cstddef>
#include <utility>

// Every session::ResultCode, from the table of result codes, for tests that go through them all.

namespace testcodes
{
template <size_t... index>
constexpr std::array<session::ResultCode, sizeof...(index)> codesOfTable (std::index_sequence<index...>)
{
    return { session::resultCodeTable[index].code... };
}

inline constexpr auto everyResultCode = codesOfTable (std::make_index_sequence<session::resultCodeCount> {});
} // namespace testcodes
