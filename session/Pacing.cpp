#include "session/Pacing.h"

#include <chrono>
#include <thread>

namespace session
{
void Pacing::sleepFor (int milliseconds) const
{
    if (milliseconds <= 0)
        return;

    if (sleep)
        sleep (milliseconds);
    else
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

int64_t Pacing::nowMs() const
{
    if (clock)
        return clock();

    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}
} // namespace session
