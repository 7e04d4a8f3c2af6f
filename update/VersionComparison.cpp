#include "update/VersionComparison.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace update
{
namespace
{
/** first - second, kept within int so that far-apart parts cannot overflow. */
int difference (int first, int second)
{
    const auto wide = static_cast<long long> (first) - static_cast<long long> (second);

    if (wide > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (wide < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return static_cast<int> (wide);
}

/** One version part as std::stoi reads it; nothing where std::stoi would throw. */
std::optional<int> readPart (const std::string& text)
{
    const char* const start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol (start, &end, 10);

    if (end == start || errno == ERANGE
        || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (value);
}
} // namespace

std::optional<int> compareVersions (const std::string& a, const std::string& b)
{
    if (a.empty())
        return -1; // an empty version is older than any

    auto restOfA = a;
    auto restOfB = b;

    for (auto dotInA = restOfA.find ('.'); dotInA != std::string::npos; dotInA = restOfA.find ('.'))
    {
        const auto dotInB = restOfB.find ('.');
        const auto partOfA = readPart (restOfA.substr (0, dotInA));
        const auto partOfB = readPart (restOfB.substr (0, dotInB));

        if (! partOfA || ! partOfB)
            return std::nullopt;

        if (*partOfA != *partOfB)
            return difference (*partOfA, *partOfB);

        restOfA.erase (0, dotInA + 1);

        // A b without a "." stays whole and is compared with each further part of a.
        if (dotInB != std::string::npos)
            restOfB.erase (0, dotInB + 1);
    }

    const auto lastOfA = readPart (restOfA);
    const auto lastOfB = readPart (restOfB);

    if (! lastOfA || ! lastOfB)
        return std::nullopt;

    return difference (*lastOfA, *lastOfB);
}
} // namespace update
