// Feeds arbitrary pairs of version texts (split at the first zero byte) to the comparison.

#include "update/VersionComparison.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{
int sign (int value) { return (value > 0) - (value < 0); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    const auto split = text.find ('\0');
    const auto a = text.substr (0, split);
    const auto b = split == std::string::npos ? std::string {} : text.substr (split + 1);

    // Texts that cannot be compared are refused, not guessed at.
    auto compare = [] (const std::string& x, const std::string& y, int& result)
    {
        const auto compared = update::compareVersions (x, y);

        if (compared)
            result = *compared;

        return compared.has_value();
    };

    int same = 0, forward = 0, backward = 0;

    // Each text equals itself; an empty one is always the older.
    if (! a.empty() && compare (a, a, same) && same != 0)
        std::abort();

    // Comparing stops where a ends, so "1.13" equals "1.13.0.189"; beyond that, swapping two
    // texts (neither empty) swaps the order.
    if (! a.empty() && ! b.empty() && compare (a, b, forward) && compare (b, a, backward) && forward != 0 && backward != 0
        && sign (forward) == sign (backward))
        std::abort();

    return 0;
}
