/*
 * Checks that typing, signal emission and short strings cause no heap allocation once they are
 * warmed up. Each test does its setup and a first round outside the measured part, then runs the
 * work many times under a counter and expects zero. Key events are fed in either directly at the
 * window system interface or through a pipe and its notifier, and a registered receiver counts
 * what arrives, so that a zero cannot come from events that were lost. Where allocations cannot be
 * counted, the tests are skipped.
 */
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include "allocation_counter.h"
#include "vcoreapplication.h"
#include "vframeworkqueue.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vsocketnotifier.h"
#include "vwindowsysteminterface.h"

namespace {

// The caller builds the std::function before the counter exists, and it is destroyed after the
// count is read, so whatever storage it needs is not counted.
long allocationsDuring(const std::function<void()> &work)
{
    const AllocationCounter allocations;
    work();
    return long(allocations.count());
}

TEST(Allocations, OneCharacterTextStaysInline)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    VString text;
    EXPECT_EQ(allocationsDuring([&] {
                  // Covers making, changing, copying and assigning a one-character text, and the
                  // destruction of the locals as well.
                  VString made = VString::fromChar(u'a');
                  text.setChar(u'b');
                  VString copy = text;
                  text = made;
              }),
              0);
}

// Keeps the last key only, without allocating; told record by record or
// handed batches.
class CountingReceiver : public VFrameworkReceiver {
public:
    // The delivery mode goes to the base class; keyEvent and keyboardModifiersChanged are the same
    // for both modes, so the counts can be compared alike.
    explicit CountingReceiver(Delivery delivery) : VFrameworkReceiver(delivery) {}
    void keyEvent(const VKeyEventRecord &record) override
    {
        ++keys;
        lastKey = record.key;
    }
    void keyboardModifiersChanged(uint32_t) override { ++modifiers; }
    int keys = 0;
    int modifiers = 0;
    int lastKey = 0;

private:
    // Declared last so that the receiver is registered once its counters are set, and taken off
    // again before they go.
    const VFrameworkQueue::Registration m_registration{this};
};

using Delivery = VFrameworkReceiver::Delivery;

class AllocationsTo : public testing::TestWithParam<Delivery> {};

TEST_P(AllocationsTo, SteadyTypingThroughTheQueueDoesNotAllocate)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    CountingReceiver receiver(GetParam());
    VInputDeviceManager *manager = VGuiApplicationPrivate::inputDeviceManager();
    // Made once outside the burst, so that the same text is handed over each time.
    const VString text = VString::fromChar(u'a');
    // Queues 32 modifier changes and 32 keys before one flush. The key runs from 0x41 to 0x5a and
    // starts over: i = 25 gives 0x5a, i = 26 gives 0x41 again.
    auto typeBurst = [&] {
        for (int i = 0; i < 32; ++i) {
            manager->setKeyboardModifiers(0);
            VWindowSystemInterface::handleExtendedKeyEvent(nullptr, 6, 0x41 + i % 26, 0, 38, 30, 0, text);
        }
        VFrameworkQueue::flush();
    };
    typeBurst();  // grows the queue to its working size
    EXPECT_EQ(allocationsDuring([&] {
                  for (int burst = 0; burst < 100; ++burst)
                      typeBurst();
              }),
              0);
    // One burst to warm up and 100 measured ones give 32 * 101 = 3232 of each kind. The exact
    // count also shows that repeated modifier records of the same value are not merged or dropped.
    EXPECT_EQ(receiver.keys, 32 * 101);
    EXPECT_EQ(receiver.modifiers, 32 * 101);
}

// The whole path of one key event: the device's notifier fires, its slot
// tells the framework, the loop hands the records to the receiver.
class PipeKeyboard : public VObject {
public:
    PipeKeyboard()
    {
        // Non-blocking, because readEvents reads until nothing is left; on a blocking pipe its
        // last read would hang the test.
        EXPECT_EQ(pipe2(m_fds, O_CLOEXEC | O_NONBLOCK), 0);
        m_notifier = new VSocketNotifier(m_fds[0], VSocketNotifier::Read, this);
        m_notifier->activated.connect(this, &PipeKeyboard::readEvents);
    }
    ~PipeKeyboard() override
    {
        // Deleted by hand although it has a parent: the parent would delete it only after this
        // body, when the descriptor it watches is already closed.
        delete m_notifier;
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    void press() { EXPECT_EQ(::write(m_fds[1], "k", 1), 1); }
    void readEvents(int fd)
    {
        char byte;
        // Empties the pipe, one key for each byte, so the notifier does not fire again for input
        // already handled.
        while (::read(fd, &byte, 1) == 1) {
            VGuiApplicationPrivate::inputDeviceManager()->setKeyboardModifiers(0);
            VWindowSystemInterface::handleExtendedKeyEvent(nullptr, 6, 0x41, 0, 38, 30, 0, m_text);
        }
    }

private:
    int m_fds[2] = {-1, -1};
    VSocketNotifier *m_notifier = nullptr;
    const VString m_text = VString::fromChar(u'a');
};

TEST_P(AllocationsTo, KeyEventFromNotifierToReceiverDoesNotAllocate)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    CountingReceiver receiver(GetParam());
    PipeKeyboard keyboard;
    keyboard.press();
    VCoreApplication::processEvents(1000);  // first dispatch sizes everything
    ASSERT_EQ(receiver.keys, 1);
    EXPECT_EQ(allocationsDuring([&] {
                  for (int i = 0; i < 100; ++i) {
                      // One key for each pass of the loop, so the path from notifier to receiver
                      // is taken 100 times rather than once for a batch.
                      keyboard.press();
                      VCoreApplication::processEvents(1000);
                  }
              }),
              0);
    EXPECT_EQ(receiver.keys, 101);
}

INSTANTIATE_TEST_SUITE_P(Receivers, AllocationsTo, testing::Values(Delivery::OneByOne, Delivery::Batches),
                         [](const testing::TestParamInfo<Delivery> &info) {
                             // Names the two runs by their delivery mode in place of an index.
                             return info.param == Delivery::Batches ? "Batches" : "OneByOne";
                         });

TEST(Allocations, DirectEmissionDoesNotAllocate)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    struct Counter : VObject {
        void add(int value) { total += value; }
        int total = 0;
    } counter;
    VSignal<int> signal;
    signal.connect(&counter, &Counter::add);
    // A second connection of another sort, a lambda beside a member function, so both are
    // measured. Connecting happens before the count starts and is free to allocate.
    signal.connect(&counter, [&counter](int value) { counter.total += value; });
    EXPECT_EQ(allocationsDuring([&] {
                  for (int i = 0; i < 100; ++i)
                      signal.emit(1);
              }),
              0);
    // Two slots each add 1 in 100 emissions, which makes 200; a slot that was not called would
    // show here.
    EXPECT_EQ(counter.total, 200);
}

} // namespace
