#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "pipe_fixture.h"
#include "vcoreapplication.h"
#include "vobject.h"
#include "vsocketnotifier.h"

namespace {

volatile sig_atomic_t g_previousHandlerCalls = 0;
extern "C" void previousHandler(int)
{
    g_previousHandlerCalls = g_previousHandlerCalls + 1;
}

// Installs previousHandler for one signal during a test and puts back what was there.
class HandlerScope {
public:
    explicit HandlerScope(int signo) : m_signo(signo)
    {
        struct sigaction action {};
        action.sa_handler = previousHandler;
        sigemptyset(&action.sa_mask);
        sigaction(m_signo, &action, &m_saved);
    }
    ~HandlerScope() { sigaction(m_signo, &m_saved, nullptr); }

private:
    int m_signo;
    struct sigaction m_saved {};
};

class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, EndsExecCleanlyAndRestoresTheHandler)
{
    const int signo = GetParam();
    HandlerScope scope(signo);
    g_previousHandlerCalls = 0;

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
    EXPECT_EQ(g_previousHandlerCalls, 0);
    stop = true;
    other.join();

    struct sigaction now {};
    sigaction(signo, nullptr, &now);
    EXPECT_EQ(now.sa_handler, previousHandler);
    raise(signo);
    EXPECT_EQ(g_previousHandlerCalls, 1);
}

// A signal that arrives after the application is made but before exec() runs
// (while plugins are still being set up) must not kill the process: exec()
// ends at once and the handler in place before the application comes back.
TEST_P(TerminationSignal, BeforeExecIsKeptForTheLoop)
{
    const int signo = GetParam();
    HandlerScope scope(signo);
    g_previousHandlerCalls = 0;
    {
        int argc = 1;
        char name[] = "test";
        char *argv[] = {name, nullptr};
        VCoreApplication app(argc, argv);
        raise(signo);
        EXPECT_EQ(g_previousHandlerCalls, 0);
        EXPECT_EQ(VCoreApplication::exec(), 0);
        EXPECT_EQ(VCoreApplication::terminationSignal(), signo);
    }
    raise(signo);
    EXPECT_EQ(g_previousHandlerCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(EventLoop, TerminationSignal, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

} // namespace
