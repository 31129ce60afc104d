#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipe_fixture.h"
#include "recording_receiver.h"
#include "vcoreapplication.h"
#include "veventdispatcher.h"
#include "vsocketnotifier.h"

namespace {

TEST(EventLoop, ReadNotifierFiresWhileTheDescriptorIsReadable)
{
    TestPipe pipe;
    VSocketNotifier notifier(pipe.readEnd(), VSocketNotifier::Read);
    std::vector<int> seen;
    notifier.activated.connect(&notifier, [&](int fd) { seen.push_back(fd); });

    EXPECT_FALSE(VCoreApplication::processEvents(0)) << "nothing to read yet";
    pipe.write();
    EXPECT_TRUE(VCoreApplication::processEvents(1000));
    // The slot never reads the byte, so the same single write is reported again. Two calls give
    // two entries in seen, and after the drain the third call adds none.
    EXPECT_TRUE(VCoreApplication::processEvents(1000)) << "level-triggered: still readable";
    EXPECT_EQ(seen, (std::vector<int>{pipe.readEnd(), pipe.readEnd()}));
    pipe.drain();
    EXPECT_FALSE(VCoreApplication::processEvents(0));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(EventLoop, DisabledNotifierIsNotWatched)
{
    TestPipe pipe;
    VSocketNotifier notifier(pipe.readEnd(), VSocketNotifier::Read);
    int calls = 0;
    notifier.activated.connect(&notifier, [&](int) { ++calls; });
    // The notifier is disabled before the write, so the pipe is readable during the first
    // processEvents and zero calls can only mean it was skipped. The byte stays unread, which is
    // why enabling it again gives one call without another write.
    notifier.setEnabled(false);
    pipe.write();
    VCoreApplication::processEvents(0);
    EXPECT_EQ(calls, 0);
    notifier.setEnabled(true);
    VCoreApplication::processEvents(1000);
    EXPECT_EQ(calls, 1);
}

TEST(EventLoop, NotifierMayBeDestroyedInItsOwnActivation)
{
    TestPipe pipe;
    VObject owner;
    // The owner deletes its children, so a notifier deleted early must also leave the owner's
    // list, or it would be deleted twice. The VPointer turns null on deletion, which lets the test
    // see it.
    VPointer<VSocketNotifier> notifier = new VSocketNotifier(pipe.readEnd(), VSocketNotifier::Read, &owner);
    int calls = 0;
    notifier->activated.connect(notifier.data(), [&](int) {
        ++calls;
        // The delete destroys the signal being emitted, so it has to be the slot's last action;
        // nothing the slot captured is touched after it.
        delete notifier.data();
    });
    notifier->activated.connect(&owner, [&](int) { ++calls; });  // after the deleting slot: not reached
    pipe.write();
    VCoreApplication::processEvents(1000);
    EXPECT_TRUE(notifier.isNull());
    EXPECT_TRUE(owner.children().empty());
    // The byte is still in the pipe, so calls would grow here if the descriptor were still
    // watched.
    VCoreApplication::processEvents(0);
    EXPECT_EQ(calls, 1);
}

TEST(EventLoop, NotifierDestroyedByAnotherReadyOneIsNotCalled)
{
    // Both are ready in the same dispatch; whichever runs first destroys the
    // other, which must then be skipped, not called through a stale pointer.
    TestPipe first, second;
    VObject owner;
    VPointer<VSocketNotifier> a = new VSocketNotifier(first.readEnd(), VSocketNotifier::Read, &owner);
    VPointer<VSocketNotifier> b = new VSocketNotifier(second.readEnd(), VSocketNotifier::Read, &owner);
    int calls = 0;
    // Each slot counts first and then deletes the other notifier. When the survivor fires a second
    // time its target is already null, and deleting a null pointer does nothing.
    a->activated.connect(&owner, [&](int) { ++calls, delete b.data(); });
    b->activated.connect(&owner, [&](int) { ++calls, delete a.data(); });
    first.write();
    second.write();
    VCoreApplication::processEvents(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(a.isNull(), b.isNull()) << "exactly one survives";
    VCoreApplication::processEvents(0);
    EXPECT_EQ(calls, 2) << "the survivor fires again, still readable";
}

TEST(EventLoop, NotifierMadeWhereADestroyedOneWasIsNotCalledForItsReadiness)
{
    // Both are ready in the same dispatch; whichever comes first destroys the
    // other and watches its descriptor with a new notifier, which takes the
    // destroyed one's place in the loop's table. The destroyed one's
    // readiness, already reported, must not reach the new one.
    TestPipe first;
    TestPipe second;
    VObject owner;
    VSocketNotifier *notifiers[2] = {new VSocketNotifier(first.readEnd(), VSocketNotifier::Read, &owner),
                                     new VSocketNotifier(second.readEnd(), VSocketNotifier::Read, &owner)};
    const int fds[2] = {first.readEnd(), second.readEnd()};
    int fired = 0;
    int newOneFired = 0;
    for (int i = 0; i < 2; ++i) {
        notifiers[i]->activated.connect(&owner, [&, i](int) {
            ++fired;
            delete notifiers[1 - i];
            notifiers[1 - i] = nullptr;
            auto *replacement = new VSocketNotifier(fds[1 - i], VSocketNotifier::Read, &owner);
            replacement->activated.connect(&owner, [&](int) { ++newOneFired; });
            notifiers[i]->setEnabled(false);
        });
    }
    first.write();
    second.write();
    EXPECT_TRUE(VCoreApplication::processEvents(1000));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(newOneFired, 0) << "called for the destroyed notifier's readiness";
    EXPECT_TRUE(VCoreApplication::processEvents(1000));
    EXPECT_EQ(newOneFired, 1) << "its own readiness comes with the next wait";
}

TEST(EventLoop, QuitFromASlotEndsExecAfterTheDispatch)
{
    TestPipe first, second;
    VSocketNotifier a(first.readEnd(), VSocketNotifier::Read);
    VSocketNotifier b(second.readEnd(), VSocketNotifier::Read);
    RecordingReceiver receiver;
    int calls = 0;
    int quitsSeenInSlots = 0;
    auto slot = [&](int) {
        if (++calls == 1)
            VCoreApplication::quit();
        // Both calls read the count, so a quit delivered between the first slot and the second
        // would show up in the sum.
        quitsSeenInSlots += receiver.quitCount();
    };
    a.activated.connect(&a, slot);
    b.activated.connect(&b, slot);
    first.write();
    second.write();
    // Neither pipe is drained, so one dispatch too many would push calls above 2.
    EXPECT_EQ(VCoreApplication::exec(), 0);
    EXPECT_EQ(calls, 2) << "the dispatch in progress is completed";
    EXPECT_EQ(quitsSeenInSlots, 0) << "the quit record is not delivered inside the slots";
    EXPECT_EQ(receiver.quitCount(), 1) << "it is delivered before exec returns";
    EXPECT_FALSE(VCoreApplication::quitPending());
}

TEST(EventLoop, ExitCodeComesBackFromExec)
{
    VObject context;
    // Posted before exec but run by it, so exit is called while the loop is active. The code 3
    // differs from the 0 that a plain quit gives.
    VEventDispatcher::instance()->post([] { VCoreApplication::exit(3); });
    EXPECT_EQ(VCoreApplication::exec(), 3);
    EXPECT_EQ(VCoreApplication::terminationSignal(), 0);
}

TEST(EventLoop, QuitAskedBeforeExecEndsItAtOnce)
{
    RecordingReceiver receiver;
    // Without a running loop, quit only leaves a request: the receiver hears of it once exec
    // starts, and exec then clears the pending state.
    VCoreApplication::quit();
    EXPECT_TRUE(VCoreApplication::quitPending());
    EXPECT_EQ(receiver.quitCount(), 0);
    EXPECT_EQ(VCoreApplication::exec(), 0);
    EXPECT_EQ(receiver.quitCount(), 1);
    EXPECT_FALSE(VCoreApplication::quitPending());
}

TEST(EventLoop, AboutToWaitOpensEveryDispatchBeforeItsNotifiersAndPostedCalls)
{
    TestPipe pipe;
    VSocketNotifier notifier(pipe.readEnd(), VSocketNotifier::Read);
    std::vector<std::string> seen;
    notifier.activated.connect(&notifier, [&](int) {
        seen.push_back("ready");
        // Posted from inside the slot yet run in the same dispatch: "posted" comes before the
        // second "about to wait".
        VEventDispatcher::instance()->post([&] { seen.push_back("posted"); });
    });
    VConnection connection = VEventDispatcher::instance()->aboutToWait.connect(nullptr, [&] {
        seen.push_back("about to wait");
    });

    pipe.write();
    EXPECT_TRUE(VCoreApplication::processEvents(1000));
    pipe.drain();
    EXPECT_FALSE(VCoreApplication::processEvents(0)) << "emitting it alone dispatches nothing";
    // The dispatcher lives longer than this test and the slot refers to the local vector, so the
    // connection has to be cut. The processEvents after it shows that no fifth entry appears.
    connection.disconnect();
    VCoreApplication::processEvents(0);
    EXPECT_EQ(seen, (std::vector<std::string>{"about to wait", "ready", "posted", "about to wait"}));
}

TEST(EventLoop, ProcessEventsUntilStopsWhenDoneOrAtTheTimeout)
{
    int posted = 0;
    VEventDispatcher::instance()->post([&] { ++posted; });
    EXPECT_TRUE(VCoreApplication::processEventsUntil([&] { return posted == 1; }, 5000));
    // The condition never holds, so only the timeout of 10 can end this call, and the result is
    // false.
    EXPECT_FALSE(VCoreApplication::processEventsUntil([] { return false; }, 10));
}

} // namespace
