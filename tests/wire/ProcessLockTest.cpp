// The lock one process at a time holds on a file: exclusive, and gone with its holder.

#include "platform/ProcessLock.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using platform::ProcessLock;

TEST (ProcessLock, OneHolderAtATimeAndTheNextOneGetsItOnceTheFirstHasGone)
{
    testsupport::TemporaryFolder folder;
    const auto path = folder / "updater.lock";

    auto first = std::make_unique<ProcessLock> (path);
    ASSERT_EQ (first->state(), ProcessLock::State::held);
    EXPECT_TRUE (first->failure().empty());

    // Both locks belong to this process, so exclusion has to hold between two objects as well as
    // between processes.
    EXPECT_EQ (ProcessLock (path).state(), ProcessLock::State::heldElsewhere);

    first.reset();
    EXPECT_EQ (ProcessLock (path).state(), ProcessLock::State::held);
}

TEST (ProcessLock, ALockOfAKilledProcessIsFreeAtOnce)
{
    testsupport::TemporaryFolder folder;
    const auto path = folder / "updater.lock";
    // Made before the fork so that both processes share it.
    int ready[2];
    ASSERT_EQ (::pipe (ready), 0);

    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Taken after the fork, so the child alone holds it; the pause below keeps it alive until
        // the kill.
        const ProcessLock lock (path);
        const char held = lock.state() == ProcessLock::State::held ? 'y' : 'n';
        (void) ::write (ready[1], &held, 1);
        ::pause();
        ::_exit (0);
    }

    ::close (ready[1]);
    char held = 0;
    // Blocks until the child has tried the lock. With the parent's write end closed, a child that
    // dies early gives 0 here, not an endless wait.
    ASSERT_EQ (::read (ready[0], &held, 1), 1);
    ::close (ready[0]);
    ASSERT_EQ (held, 'y');
    EXPECT_EQ (ProcessLock (path).state(), ProcessLock::State::heldElsewhere);

    ::kill (child, SIGKILL);
    int status = 0;
    // kill only sends the signal; waiting makes sure the child has ended. SIGKILL runs no
    // destructor, so the system itself must release the lock.
    ASSERT_EQ (::waitpid (child, &status, 0), child);

    EXPECT_EQ (ProcessLock (path).state(), ProcessLock::State::held);
}

TEST (ProcessLock, AFileThatCannotBeMadeIsUnavailableWithTheReason)
{
    testsupport::TemporaryFolder folder;
    // The folder "missing" is never created, so the file cannot be either.
    const ProcessLock lock (folder / "missing/updater.lock");

    EXPECT_EQ (lock.state(), ProcessLock::State::unavailable);
    EXPECT_EQ (lock.failure(), "No such file or directory");
}
