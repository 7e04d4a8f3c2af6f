#pragma once

#include <optional>
#include <string>

namespace update
{
/** Orders two dotted version texts ("1.13.0.189") part by part.

    Returns a negative number when a is older than b, 0 when they are equal as far as a goes,
    and a positive number when a is newer. An empty a is always older (-1). Parts are read as
    decimal integers the way std::stoi reads them (leading blanks and a sign accepted, reading
    stops at the first non-digit); comparing stops when a has no "." left, so "1.13" equals
    "1.13.0.189".

    Returns nothing when the two cannot be compared: a part without digits (an empty b
    included) or a part beyond the int range.
*/
std::optional<int> compareVersions (const std::string& a, const std::string& b);
} // namespace update
