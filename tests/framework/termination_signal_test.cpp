#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "earlier_signal_actions.h"
#include "pipe_fixture.h"
#include "vcoreapplication.h"
#include "vobject.h"
#include "vsocketnotifier.h"

namespace {

class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, EndsExecCleanlyAndRestoresTheHandler)
{
    const int signo = GetParam();
    const EarlierSignalActions earlier({signo});

    // Another thread raises the signal once the loop runs, and keeps running
    // itself, so the kernel may deliver it to either thread.
    TestPipe start;
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop)
            std::this_thread::yield();
    });
    VSocketNotifier notifier(start.readEnd(), VSocketNotifier::Read);
    notifier.activated.connect(&notifier, [&](int) {
        start.drain();
        kill(getpid(), signo);
    });
    start.write();
    EXPECT_EQ(VCoreApplication::exec(), 0);
    EXPECT_EQ(VCoreApplication::terminationSignal(), signo);
    EXPECT_EQ(EarlierSignalActions::calls(), 0);
    stop = true;
    other.join();

    EXPECT_TRUE(EarlierSignalActions::isInstalledFor(signo));
    raise(signo);
    EXPECT_EQ(EarlierSignalActions::calls(), 1);
}

// A signal that arrives after the application is made but before exec() runs
// (while plugins are still being set up) must not kill the process: exec()
// ends at once and the handler in place before the application comes back.
TEST_P(TerminationSignal, BeforeExecIsKeptForTheLoop)
{
    const int signo = GetParam();
    const EarlierSignalActions earlier({signo});
    {
        int argc = 1;
        char name[] = "test";
        char *argv[] = {name, nullptr};
        VCoreApplication app(argc, argv);
        raise(signo);
        EXPECT_EQ(EarlierSignalActions::calls(), 0);
        EXPECT_EQ(VCoreApplication::exec(), 0);
        EXPECT_EQ(VCoreApplication::terminationSignal(), signo);
    }
    raise(signo);
    EXPECT_EQ(EarlierSignalActions::calls(), 1);
}

INSTANTIATE_TEST_SUITE_P(EventLoop, TerminationSignal, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

} // namespace
