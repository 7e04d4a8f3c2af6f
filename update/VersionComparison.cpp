#include "update/VersionComparison.h"

#include <limits>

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
} // namespace

int compareVersions (const std::string& a, const std::string& b)
{
    if (a.empty())
        return -1;

    auto restOfA = a;
    auto restOfB = b;

    for (auto dotInA = restOfA.find ('.'); dotInA != std::string::npos; dotInA = restOfA.find ('.'))
    {
        const auto dotInB = restOfB.find ('.');
        const auto partOfA = std::stoi (restOfA.substr (0, dotInA));
        const auto partOfB = std::stoi (restOfB.substr (0, dotInB));

        if (partOfA != partOfB)
            return difference (partOfA, partOfB);

        restOfA.erase (0, dotInA + 1);

        // A b without a "." stays whole and is compared with each further part of a.
        if (dotInB != std::string::npos)
            restOfB.erase (0, dotInB + 1);
    }

    return difference (std::stoi (restOfA), std::stoi (restOfB));
}
