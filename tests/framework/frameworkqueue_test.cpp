#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "log_capture.h"
#include "pipe_fixture.h"
#include "recording_receiver.h"
#include "vcoreapplication.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vnamespace.h"
#include "vsocketnotifier.h"
#include "vwindowsysteminterface.h"

namespace {

// Stands in for a keyboard handler: its notifier's slot tells the framework
// things, the way the plugin does from inside its readEvents.
class FakeHandler : public VObject {
public:
    // The notifier is a child of the handler, so destroying the handler also ends the watching of
    // the descriptor.
    explicit FakeHandler(int fd) : m_notifier(new VSocketNotifier(fd, VSocketNotifier::Read, this))
    {
        m_notifier->activated.connect(this, &FakeHandler::readEvents);
    }
    void readEvents(int fd)
    {
        char byte;
        // The pipe is emptied because a readable descriptor would fire again in the next dispatch.
        // This relies on a non-blocking read end; otherwise the last read would wait for more
        // data.
        while (::read(fd, &byte, 1) == 1) {
        }
        // The flag stays up across all four reports, so a receiver called directly from any of
        // them can notice it.
        insideCall = true;
        VInputDeviceManager *manager = VGuiApplicationPrivate::inputDeviceManager();
        manager->setKeyboardModifiers(Vt::ShiftModifier);
        // Scan code, virtual key, native modifiers and count all differ, so swapped arguments
        // would show. The last argument, false, is the opposite of the default.
        VWindowSystemInterface::handleExtendedKeyEvent(nullptr, VEventType::KeyPress, 0x41, Vt::ShiftModifier, 38,
                                                       30, 0x2, VString("A"), true, 2, false);
        VInputDeviceManagerPrivate::get(manager)->setDeviceCount(VInputDeviceManager::DeviceTypeKeyboard, 1);
        VCoreApplication::quit();
        insideCall = false;
    }
    // Static, so receivers can test it without holding a handler, even after the handler is
    // destroyed.
    static inline bool insideCall = false;

private:
    VSocketNotifier *m_notifier;
};

// Fails the test if anything arrives while the plugin's call is running.
class StrictReceiver : public RecordingReceiver {
public:
    // Each override checks the flag first and then passes the record to the base class, which
    // stores it for the test to compare.
    void keyEvent(const VKeyEventRecord &record) override
    {
        EXPECT_FALSE(FakeHandler::insideCall);
        RecordingReceiver::keyEvent(record);
    }
    void keyboardModifiersChanged(uint32_t modifiers) override
    {
        EXPECT_FALSE(FakeHandler::insideCall);
        RecordingReceiver::keyboardModifiersChanged(modifiers);
    }
    void deviceCountChanged(int type, int count) override
    {
        EXPECT_FALSE(FakeHandler::insideCall);
        RecordingReceiver::deviceCountChanged(type, count);
    }
    void quitRequested() override
    {
        EXPECT_FALSE(FakeHandler::insideCall);
        RecordingReceiver::quitRequested();
    }
};

class FrameworkQueue : public testing::Test {
protected:
    void TearDown() override
    {
        // A quit() made by a test is consumed here, so later loops run.
        if (VCoreApplication::quitPending())
            VCoreApplication::exec();
        // Records a test leaves behind would otherwise reach the receivers of the next one.
        VFrameworkQueue::discard();
    }
    // A fixture member, so it outlives the handlers made in a test body and their notifiers.
    TestPipe pipe;
};

TEST_F(FrameworkQueue, RecordsArriveAfterTheDispatchInCallOrderWithAllArguments)
{
    StrictReceiver receiver;
    FakeHandler handler(pipe.readEnd());
    pipe.write();
    VCoreApplication::processEvents(1000);

    using Kind = RecordingReceiver::Kind;
    const auto &entries = receiver.entries();
    // A fatal check, since the lines below index up to entry 3.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].kind, Kind::Modifiers);
    EXPECT_EQ(entries[0].modifiers, Vt::ShiftModifier);
    EXPECT_EQ(entries[1].kind, Kind::Key);
    EXPECT_EQ(entries[2].kind, Kind::DeviceCount);
    EXPECT_EQ(entries[3].kind, Kind::Quit);

    const VKeyEventRecord &key = entries[1].key;
    EXPECT_EQ(key.window, nullptr);
    EXPECT_EQ(key.type, VEventType::KeyPress);
    EXPECT_EQ(key.key, 0x41);
    EXPECT_EQ(key.modifiers, Vt::ShiftModifier);
    EXPECT_EQ(key.nativeScanCode, 38u);
    EXPECT_EQ(key.nativeVirtualKey, 30u);
    EXPECT_EQ(key.nativeModifiers, 0x2u);
    EXPECT_EQ(key.text, VString("A"));
    EXPECT_TRUE(key.autorepeat);
    EXPECT_EQ(key.count, 2);
    EXPECT_FALSE(key.tryShortcut);
    // The pair is type and count; the keyboard type has the value 2.
    EXPECT_EQ(receiver.deviceCounts(), (std::vector<std::pair<int, int>>{{2, 1}}));

    VInputDeviceManager *manager = VGuiApplicationPrivate::inputDeviceManager();
    // The manager also keeps the latest values itself, so they can be asked for without a
    // receiver.
    EXPECT_EQ(manager->keyboardModifiers(), Vt::ShiftModifier);
    EXPECT_EQ(manager->deviceCount(VInputDeviceManager::DeviceTypeKeyboard), 1);
    EXPECT_EQ(VFrameworkQueue::pending(), 0u);
}

TEST_F(FrameworkQueue, ExplicitFlushDeliversWhatIsWaiting)
{
    RecordingReceiver receiver;
    // The trailing arguments are left out on purpose: the receiver must then see tryShortcut as
    // true.
    VWindowSystemInterface::handleExtendedKeyEvent(nullptr, VEventType::KeyRelease, 0x42, 0, 48, 0, 0, VString("b"));
    VGuiApplicationPrivate::inputDeviceManager()->setKeyboardModifiers(0);
    EXPECT_EQ(VFrameworkQueue::pending(), 2u);
    EXPECT_TRUE(receiver.entries().empty());
    receiver.flush();
    ASSERT_EQ(receiver.keyEvents().size(), 1u);
    EXPECT_EQ(receiver.keyEvents()[0].type, VEventType::KeyRelease);
    EXPECT_TRUE(receiver.keyEvents()[0].tryShortcut) << "the default of the sink";
    EXPECT_EQ(receiver.modifierChanges(), std::vector<uint32_t>{0});
}

TEST_F(FrameworkQueue, RecordsToldOutsideADispatchArriveWithTheNextOne)
{
    // As a plugin tells the framework while it is set up, before the loop runs.
    RecordingReceiver receiver;
    VGuiApplicationPrivate::inputDeviceManager()->setKeyboardModifiers(Vt::ShiftModifier);
    VInputDeviceManagerPrivate::get(VGuiApplicationPrivate::inputDeviceManager())
        ->setDeviceCount(VInputDeviceManager::DeviceTypeKeyboard, 1);
    EXPECT_TRUE(receiver.entries().empty());
    // No descriptor is ready, yet the result is true, because handing over waiting records counts
    // as work done. The second call finds none and returns false.
    EXPECT_TRUE(VCoreApplication::processEvents(0));
    EXPECT_EQ(receiver.modifierChanges(), std::vector<uint32_t>{Vt::ShiftModifier});
    EXPECT_EQ(receiver.deviceCounts(), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_FALSE(VCoreApplication::processEvents(0)) << "nothing is left posted";
}

// Destroys the handler that posted the records when the first key arrives.
class DestroyingReceiver : public VFrameworkReceiver {
public:
    std::unique_ptr<FakeHandler> handler;
    int keys = 0;
    int quits = 0;
    void keyEvent(const VKeyEventRecord &) override
    {
        ++keys;
        // The first record has already been delivered and two more are still to come after this
        // key. They must not depend on the object that caused them.
        handler.reset();
    }
    void quitRequested() override { ++quits; }
};

TEST_F(FrameworkQueue, ReceiverMayDestroyThePosterDuringDelivery)
{
    DestroyingReceiver destroying;
    destroying.handler = std::make_unique<FakeHandler>(pipe.readEnd());
    const VFrameworkQueue::Registration registration(&destroying);
    RecordingReceiver later;  // after the destroying one: still gets every record
    pipe.write();
    VCoreApplication::processEvents(1000);
    EXPECT_FALSE(destroying.handler);
    EXPECT_EQ(destroying.keys, 1);
    EXPECT_EQ(destroying.quits, 1);
    EXPECT_EQ(later.entries().size(), 4u);
    pipe.write();
    VCoreApplication::processEvents(0);  // no notifier left
    EXPECT_EQ(later.entries().size(), 4u);
}

// Adds, removes and posts while records are handed over.
class BusyReceiver : public VFrameworkReceiver {
public:
    std::unique_ptr<RecordingReceiver> added;
    RecordingReceiver *toRemove = nullptr;
    int modifiers = 0;
    void keyboardModifiersChanged(uint32_t value) override
    {
        ++modifiers;
        // Only the value 1 sets off the changes. The record posted below carries 2, so its
        // delivery does not start them again.
        if (value == 1) {
            // Registered while the record with 1 is being handed over, so it must not receive that
            // one, only the 2 posted next.
            added = std::make_unique<RecordingReceiver>();
            if (toRemove)
                VFrameworkQueue::removeReceiver(toRemove);
            VGuiApplicationPrivate::inputDeviceManager()->setKeyboardModifiers(2);
        }
    }
};

TEST_F(FrameworkQueue, ReceiversMayChangeAndPostDuringAFlush)
{
    BusyReceiver busy;
    const VFrameworkQueue::Registration registration(&busy);
    RecordingReceiver removed;  // after busy, which takes it out while delivering the first record
    busy.toRemove = &removed;
    VGuiApplicationPrivate::inputDeviceManager()->setKeyboardModifiers(1);
    VFrameworkQueue::flush();
    EXPECT_EQ(busy.modifiers, 2) << "the record posted during the flush is delivered in it";
    ASSERT_TRUE(busy.added);
    EXPECT_EQ(busy.added->modifierChanges(), std::vector<uint32_t>{2}) << "a new receiver sees later records";
    EXPECT_TRUE(removed.entries().empty()) << "removed before its turn";
    EXPECT_EQ(VFrameworkQueue::pending(), 0u);
}

// Runs a nested flush from inside the first modifier change it is told.
class NestingReceiver : public RecordingReceiver {
public:
    void keyboardModifiersChanged(uint32_t modifiers) override
    {
        // Recorded before the nested flush, so this receiver's own list stays in queue order.
        RecordingReceiver::keyboardModifiersChanged(modifiers);
        if (!nested) {
            // Set before the flush, because the nested flush delivers another modifier change to
            // this same method and would otherwise nest again.
            nested = true;
            VFrameworkQueue::flush();
        }
    }
    bool nested = false;
};

TEST_F(FrameworkQueue, ModifierChangeAndTheKeyEventToldAfterItStayTwoRecords)
{
    // The translator's pattern: modifiers, then the key event, for each key.
    NestingReceiver nesting;
    RecordingReceiver later;
    VInputDeviceManager *manager = VGuiApplicationPrivate::inputDeviceManager();
    // Two rounds, Shift and then none, queue four records: modifiers, key, modifiers, key. Nothing
    // may be merged, though the second change replaces the first.
    for (uint32_t modifiers : {uint32_t(Vt::ShiftModifier), uint32_t(0)}) {
        manager->setKeyboardModifiers(modifiers);
        VWindowSystemInterface::handleExtendedKeyEvent(nullptr, VEventType::KeyPress, 0x41, modifiers, 38, 0, 0,
                                                       VString("a"));
    }
    EXPECT_EQ(VFrameworkQueue::pending(), 4u);
    VFrameworkQueue::flush();

    using Kind = RecordingReceiver::Kind;
    auto kinds = [](const RecordingReceiver &receiver) {
        std::vector<Kind> result;
        for (const auto &entry : receiver.entries())
            result.push_back(entry.kind);
        return result;
    };
    // The flush nested in the first modifier change goes on with the records
    // after it, the key event first; the receiver after the nesting one is
    // told that change when the nested flush is done, as with any record.
    EXPECT_EQ(kinds(nesting), (std::vector<Kind>{Kind::Modifiers, Kind::Key, Kind::Modifiers, Kind::Key}));
    EXPECT_EQ(kinds(later), (std::vector<Kind>{Kind::Key, Kind::Modifiers, Kind::Key, Kind::Modifiers}));
    // The change to 0 arrives inside the nested flush and the change to Shift only after it, so
    // this receiver sees them in reverse.
    EXPECT_EQ(later.modifierChanges(), (std::vector<uint32_t>{0u, Vt::ShiftModifier}));
    ASSERT_EQ(later.keyEvents().size(), 2u);
    EXPECT_EQ(later.keyEvents()[0].modifiers, Vt::ShiftModifier);
    EXPECT_EQ(later.keyEvents()[1].modifiers, 0u);
    EXPECT_EQ(VFrameworkQueue::pending(), 0u);
}

// Counts the modifier changes it is told, in a list kept outside itself, and
// may hold a registration of its own.
class ModifierListener : public VFrameworkReceiver {
public:
    ModifierListener(std::vector<uint32_t> &heard, bool registers)
        : m_heard(heard), m_registration(registers ? this : nullptr)
    {
    }
    void keyboardModifiersChanged(uint32_t modifiers) override { m_heard.push_back(modifiers); }

private:
    std::vector<uint32_t> &m_heard;
    const VFrameworkQueue::Registration m_registration;
};

TEST_F(FrameworkQueue, RegistrationEndsWithItsObject)
{
    VInputDeviceManager *manager = VGuiApplicationPrivate::inputDeviceManager();
    std::vector<uint32_t> heard;
    ModifierListener listener(heard, false);
    {
        const VFrameworkQueue::Registration registration(&listener);
        manager->setKeyboardModifiers(1);
        VFrameworkQueue::flush();
    }
    manager->setKeyboardModifiers(2);
    VFrameworkQueue::flush();
    EXPECT_EQ(heard, std::vector<uint32_t>{1});

    const VFrameworkQueue::Registration nothing(nullptr);
    manager->setKeyboardModifiers(3);
    VFrameworkQueue::flush();
    EXPECT_EQ(heard, std::vector<uint32_t>{1}) << "a null registration adds no receiver";
}

// Destroys the listener in `slot` when it is told modifiers 1, and builds an
// unregistered one in its storage.
class ReplacingReceiver : public VFrameworkReceiver {
public:
    ReplacingReceiver(std::optional<ModifierListener> &slot, std::vector<uint32_t> &heardByReplacement)
        : m_slot(slot), m_heardByReplacement(heardByReplacement)
    {
    }
    void keyboardModifiersChanged(uint32_t modifiers) override
    {
        if (modifiers != 1)
            return;
        m_slot.reset();
        m_slot.emplace(m_heardByReplacement, false);
    }

private:
    std::optional<ModifierListener> &m_slot;
    std::vector<uint32_t> &m_heardByReplacement;
};

TEST_F(FrameworkQueue, ReceiverDestroyedDuringAFlushIsNeverCalledAgain)
{
    // The listener holds its own registration and is destroyed before its
    // turn. The replacement at its address never registered: a call that
    // reaches it is one the queue made through the destroyed listener's entry.
    std::vector<uint32_t> heardByListener;
    std::vector<uint32_t> heardByReplacement;
    std::optional<ModifierListener> slot;
    ReplacingReceiver replacing(slot, heardByReplacement);
    const VFrameworkQueue::Registration registration(&replacing);
    slot.emplace(heardByListener, true);
    RecordingReceiver later;

    VInputDeviceManager *manager = VGuiApplicationPrivate::inputDeviceManager();
    manager->setKeyboardModifiers(1);
    VFrameworkQueue::flush();
    manager->setKeyboardModifiers(2);
    VFrameworkQueue::flush();
    EXPECT_TRUE(heardByListener.empty());
    EXPECT_TRUE(heardByReplacement.empty());
    EXPECT_EQ(later.modifierChanges(), (std::vector<uint32_t>{1, 2})) << "delivery goes on past the destroyed one";
}

TEST_F(FrameworkQueue, UnknownDeviceTypeIsRefused)
{
    LogCapture log;
    RecordingReceiver receiver;
    // DeviceTypeCount is not a device type, so the call must queue nothing and log exactly one
    // warning.
    VInputDeviceManagerPrivate::get(VGuiApplicationPrivate::inputDeviceManager())
        ->setDeviceCount(VInputDeviceManager::DeviceTypeCount, 5);
    receiver.flush();
    EXPECT_TRUE(receiver.deviceCounts().empty());
    EXPECT_EQ(log.warnings().size(), 1u);
}

} // namespace
