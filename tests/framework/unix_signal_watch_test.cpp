// Process signals seen by the event loop (VUnixSignalWatch): told between
// dispatches in the order they came, a newer watch of a signal hearing it
// before an older one, and the earlier actions back once the watches go.

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

#include "earlier_signal_actions.h"
#include "vcoreapplication.h"
#include "vunixsignalwatch.h"

namespace {

void dispatchAll()
{
    while (VCoreApplication::processEvents(0)) {
    }
}

TEST(UnixSignalWatch, SignalsAreToldFromTheLoopInTheOrderTheyCame)
{
    const EarlierSignalActions earlier({SIGUSR1, SIGUSR2, SIGHUP});
    std::vector<int> seen;
    VUnixSignalWatch watch({SIGUSR1, SIGUSR2, SIGHUP}, [&](int signo) { seen.push_back(signo); });
    ASSERT_TRUE(watch.isWatching());

    raise(SIGUSR2);
    raise(SIGHUP);
    raise(SIGUSR1);
    EXPECT_TRUE(seen.empty()) << "told inside the signal handler";
    dispatchAll();
    EXPECT_EQ(seen, (std::vector<int>{SIGUSR2, SIGHUP, SIGUSR1}));
    EXPECT_EQ(EarlierSignalActions::calls(), 0);
}

TEST(UnixSignalWatch, ANewerWatchHearsASignalFirstAndTheEarlierActionComesBackLast)
{
    const EarlierSignalActions earlier({SIGUSR1});
    std::vector<int> older, newer;
    auto first = std::make_unique<VUnixSignalWatch>(std::vector<int>{SIGUSR1}, [&](int s) { older.push_back(s); });
    auto second = std::make_unique<VUnixSignalWatch>(std::vector<int>{SIGUSR1}, [&](int s) { newer.push_back(s); });

    raise(SIGUSR1);
    dispatchAll();
    EXPECT_TRUE(older.empty());
    EXPECT_EQ(newer, std::vector<int>{SIGUSR1});

    second.reset();
    raise(SIGUSR1);
    dispatchAll();
    EXPECT_EQ(older, std::vector<int>{SIGUSR1});
    EXPECT_EQ(newer, std::vector<int>{SIGUSR1});

    first.reset();
    raise(SIGUSR1);
    EXPECT_EQ(EarlierSignalActions::calls(), 1);
    EXPECT_EQ(older.size(), 1u);
}

TEST(UnixSignalWatch, TheWatchMayGoWhileItTellsASignal)
{
    const EarlierSignalActions earlier({SIGUSR1, SIGUSR2});
    std::vector<int> seen;
    std::unique_ptr<VUnixSignalWatch> watch;
    watch = std::make_unique<VUnixSignalWatch>(std::vector<int>{SIGUSR1, SIGUSR2}, [&](int signo) {
        seen.push_back(signo);
        watch.reset();
    });
    raise(SIGUSR1);
    raise(SIGUSR2);
    dispatchAll();
    EXPECT_EQ(seen, std::vector<int>{SIGUSR1}) << "nothing is told after the watch has gone";
    EXPECT_EQ(watch, nullptr);
    raise(SIGUSR2);
    EXPECT_EQ(EarlierSignalActions::calls(), 1);
}

} // namespace
