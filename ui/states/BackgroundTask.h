#pragma once

#include <chrono>
#include <future>
#include <utility>

namespace ui
{
/** The handle of a state's background task: one function run on a thread of its own.

    Destroying the handle waits until the function has returned. Declare it as the state's last
    member, so that it is destroyed (and the task joined) before anything the task uses.
*/
class BackgroundTask
{
public:
    BackgroundTask() = default;
    ~BackgroundTask() { wait(); }

    BackgroundTask (const BackgroundTask&) = delete;
    BackgroundTask& operator= (const BackgroundTask&) = delete;

    /** Starts function on a new thread. Call at most once. */
    template <typename Function>
    void start (Function&& function)
    {
        future = std::async (std::launch::async, std::forward<Function> (function));
    }

    /** True from start until the function has returned. */
    bool isRunning() const
    {
        return future.valid() && future.wait_for (std::chrono::seconds (0)) != std::future_status::ready;
    }

    /** Blocks until the function has returned (at once when it never started). */
    void wait()
    {
        if (future.valid())
            future.wait();
    }

private:
    std::future<void> future;
};
} // namespace ui
