#include "update/StepRate.h"

#include <algorithm>

namespace update
{
void StepRate::begin (double nowSeconds, double fraction)
{
    firstSeconds = latestSeconds = nowSeconds;
    firstFraction = latestFraction = std::clamp (fraction, 0.0, 1.0);
    begun = true;
}

void StepRate::reached (double nowSeconds, double fraction)
{
    if (! begun)
    {
        begin (nowSeconds, fraction);
        return;
    }

    const auto clamped = std::clamp (fraction, 0.0, 1.0);

    if (clamped < latestFraction)
        return;

    latestSeconds = std::max (latestSeconds, nowSeconds);
    latestFraction = clamped;
}

std::optional<double> StepRate::secondsLeft() const
{
    const auto elapsed = latestSeconds - firstSeconds;
    const auto gained = latestFraction - firstFraction;

    if (! begun || elapsed < leastSecondsForARate || gained <= 0.0)
        return std::nullopt;

    return (1.0 - latestFraction) * elapsed / gained;
}
} // namespace update
