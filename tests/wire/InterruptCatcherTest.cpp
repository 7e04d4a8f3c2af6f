// Ctrl+C and SIGTERM while an InterruptCatcher lives: the first is only noted, the next has its
// default effect, and the handling found before is back afterwards.

#include "platform/InterruptCatcher.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
void (*currentHandler (int signalNumber)) (int)
{
    struct sigaction now {};
    ::sigaction (signalNumber, nullptr, &now);
    return now.sa_handler;
}

extern "C" void ownHandler (int) {}
} // namespace

class InterruptCatcherSignal : public testing::TestWithParam<int>
{
};

TEST_P (InterruptCatcherSignal, TheFirstIsNotedTheNextIsTheDefaultAndTheFormerHandlingComesBack)
{
    const auto signalNumber = GetParam();
    const auto before = ::signal (signalNumber, ownHandler);

    {
        const platform::InterruptCatcher catcher;
        EXPECT_FALSE (catcher.caught());

        ASSERT_EQ (::raise (signalNumber), 0); // a handler on this thread has run when raise returns
        EXPECT_TRUE (catcher.caught());
        EXPECT_EQ (currentHandler (signalNumber), SIG_DFL);
    }

    EXPECT_EQ (currentHandler (signalNumber), ownHandler);
    ::signal (signalNumber, before);
}

INSTANTIATE_TEST_SUITE_P (InterruptAndTermination, InterruptCatcherSignal, testing::Values (SIGINT, SIGTERM),
                          [] (const testing::TestParamInfo<int>& each) { return each.param == SIGINT ? "Interrupt" : "Termination"; });

TEST (InterruptCatcher, ANewCatcherStartsWithNothingCaught)
{
    {
        const platform::InterruptCatcher earlier;
        ASSERT_EQ (::raise (SIGTERM), 0);
        ASSERT_TRUE (earlier.caught());
    }

    const platform::InterruptCatcher catcher;
    EXPECT_FALSE (catcher.caught());
}
