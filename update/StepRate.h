#pragma once

#include <optional>

namespace update
{
/** How long a step that reports its fraction done (the MCU write, the Bluetooth download) still
    needs, from the rate it has kept since it began: the fraction gained per second between its
    first report and its latest one. Plain values in, plain values out: the caller hands in the
    times (seconds on any steady clock). */
class StepRate
{
public:
    /** The least time between the first report and the latest one before a rate is given. */
    static constexpr double leastSecondsForARate = 0.25;

    /** The step begins anew: fraction at nowSeconds is its first report. */
    void begin (double nowSeconds, double fraction);

    /** The step reached fraction at nowSeconds. A fraction below an earlier one is ignored. */
    void reached (double nowSeconds, double fraction);

    /** The seconds the step still needs at its rate so far, counted from its latest report; none
        until it has run leastSecondsForARate and moved on since its first report. */
    std::optional<double> secondsLeft() const;

private:
    double firstSeconds = 0.0, firstFraction = 0.0;
    double latestSeconds = 0.0, latestFraction = 0.0;
    bool begun = false;
};
} // namespace update
