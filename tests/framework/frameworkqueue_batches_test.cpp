// Receivers that take batches: what they are handed, and when.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recording_receiver.h"
#include "vcoreapplication.h"
#include "veventdispatcher.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vnamespace.h"
#include "vwindowsysteminterface.h"

namespace {

using Delivery = VFrameworkReceiver::Delivery;

VInputDeviceManager *manager()
{
    return VGuiApplicationPrivate::inputDeviceManager();
}

void tellKey(int key, uint32_t modifiers, const char *text)
{
    VWindowSystemInterface::handleExtendedKeyEvent(nullptr, VEventType::KeyPress, key, modifiers, 38, 0, modifiers,
                                                   VString(text));
}

// What a receiver wrote down, one line per record, every field of a key event.
std::vector<std::string> lines(const RecordingReceiver &receiver)
{
    using Kind = RecordingReceiver::Kind;
    std::vector<std::string> out;
    for (const RecordingReceiver::Entry &entry : receiver.entries()) {
        switch (entry.kind) {
        case Kind::Key: {
            const VKeyEventRecord &k = entry.key;
            out.push_back("key " + std::to_string(k.type) + " " + std::to_string(k.key) + " " +
                          std::to_string(k.modifiers) + " " + std::to_string(k.nativeScanCode) + " " +
                          std::to_string(k.nativeModifiers) + " " + k.text.toUtf8() + " " +
                          std::to_string(k.autorepeat) + " " + std::to_string(k.count) + " " +
                          std::to_string(k.tryShortcut));
            break;
        }
        case Kind::Modifiers:
            out.push_back("modifiers " + std::to_string(entry.modifiers));
            break;
        case Kind::DeviceCount:
            out.push_back("count " + std::to_string(entry.type) + " " + std::to_string(entry.count));
            break;
        case Kind::Quit:
            out.push_back("quit");
            break;
        }
    }
    return out;
}

class FrameworkQueueBatches : public testing::Test {
protected:
    void SetUp() override { VFrameworkQueue::discard(); }
    void TearDown() override
    {
        // A quit() made by a test is consumed here, so later loops run.
        if (VCoreApplication::quitPending())
            VCoreApplication::exec();
        VFrameworkQueue::discard();
    }
};

// What a plugin tells the framework in one dispatch, as the translator and
// the keyboard manager tell it.
struct Telling {
    const char *name;
    std::function<void()> tell;
};

void typing()
{
    for (int i = 0; i < 5; ++i) {
        const uint32_t modifiers = i % 2 ? uint32_t(Vt::ShiftModifier) : 0u;
        manager()->setKeyboardModifiers(modifiers);
        tellKey(0x41 + i, modifiers, i % 2 ? "B" : "a");
    }
    // An auto-repeat: a key event alone, without text.
    VWindowSystemInterface::handleExtendedKeyEvent(nullptr, VEventType::KeyPress, 0x01000003, 0, 22, 0, 0, VString(),
                                                   true);
}

void everyKind()
{
    VInputDeviceManagerPrivate::get(manager())->setDeviceCount(VInputDeviceManager::DeviceTypeKeyboard, 2);
    manager()->setKeyboardModifiers(Vt::ControlModifier);
    manager()->setKeyboardModifiers(0);  // two changes in a row: neither joins the other
    tellKey(0x43, 0, "c");
    manager()->setKeyboardModifiers(Vt::AltModifier);  // a change that no key event follows
    VCoreApplication::quit();
}

void moreThanABlock()
{
    for (int i = 0; i < 300; ++i) {
        manager()->setKeyboardModifiers(uint32_t(i % 3) << 25);
        tellKey(0x41 + i % 26, uint32_t(i % 3) << 25, "x");
    }
}

class SameRecords : public FrameworkQueueBatches, public testing::WithParamInterface<Telling> {
protected:
    // What a receiver alone is handed when this is told and a dispatch runs.
    std::vector<std::string> handedTo(RecordingReceiver &receiver)
    {
        GetParam().tell();
        EXPECT_TRUE(VCoreApplication::processEvents(0));
        if (VCoreApplication::quitPending())
            VCoreApplication::exec();
        return lines(receiver);
    }
};

TEST_P(SameRecords, BatchReceiverIsHandedWhatAReceiverOfSingleRecordsIsTold)
{
    std::vector<std::string> oneByOne;
    {
        RecordingReceiver receiver;
        oneByOne = handedTo(receiver);
    }
    RecordingReceiver batches(Delivery::Batches);
    EXPECT_EQ(handedTo(batches), oneByOne);
    ASSERT_FALSE(oneByOne.empty());
    // One call per run of slots up to a block's end: a dispatch's records
    // take one call unless they fill more than half a block.
    EXPECT_LE(batches.batchCount(), int(oneByOne.size() / VFrameworkQueue::BlockSlots) + 2);
    if (oneByOne.size() < VFrameworkQueue::BlockSlots / 2) {
        EXPECT_EQ(batches.batchCount(), 1);
    }
    EXPECT_EQ(VFrameworkQueue::pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tellings, SameRecords,
                         testing::Values(Telling{"typing", typing}, Telling{"every_kind", everyKind},
                                         Telling{"more_than_a_block", moreThanABlock}),
                         [](const testing::TestParamInfo<Telling> &info) { return std::string(info.param.name); });

TEST_F(FrameworkQueueBatches, BatchReceiverAmongOthersIsHandedOneRecordAtATime)
{
    RecordingReceiver batches(Delivery::Batches);
    RecordingReceiver oneByOne;
    typing();
    VFrameworkQueue::flush();
    EXPECT_EQ(lines(batches), lines(oneByOne));
    EXPECT_EQ(batches.batchCount(), int(oneByOne.entries().size())) << "a joined slot's two records are two batches";
}

// Removes itself when told the key event with the given key.
class LeavingReceiver : public RecordingReceiver {
public:
    explicit LeavingReceiver(int leaveAt) : RecordingReceiver(Delivery::Batches), m_leaveAt(leaveAt) {}
    void keyEvent(const VKeyEventRecord &record) override
    {
        RecordingReceiver::keyEvent(record);
        if (record.key == m_leaveAt)
            VFrameworkQueue::removeReceiver(this);
    }

private:
    int m_leaveAt;
};

TEST_F(FrameworkQueueBatches, BatchReceiverRemovedDuringItsBatchIsToldNothingMore)
{
    LeavingReceiver leaving(0x42);
    typing();
    VFrameworkQueue::flush();
    EXPECT_EQ(leaving.batchCount(), 1);
    EXPECT_EQ(lines(leaving).size(), 4u) << "two key events, each after its modifiers";
    typing();
    VFrameworkQueue::flush();
    EXPECT_EQ(leaving.batchCount(), 1) << "removed for good";
}

// Tells a device count when it is told the key event with the given key.
class TellingReceiver : public RecordingReceiver {
public:
    TellingReceiver(Delivery delivery, int tellAt) : RecordingReceiver(delivery), m_tellAt(tellAt) {}
    void keyEvent(const VKeyEventRecord &record) override
    {
        RecordingReceiver::keyEvent(record);
        if (record.key == m_tellAt)
            VInputDeviceManagerPrivate::get(manager())->setDeviceCount(VInputDeviceManager::DeviceTypeKeyboard, 7);
    }

private:
    int m_tellAt;
};

TEST_F(FrameworkQueueBatches, RecordsToldDuringABatchFollowItInTheSameHandOver)
{
    std::vector<std::string> oneByOne;
    {
        TellingReceiver receiver(Delivery::OneByOne, 0x41);
        typing();
        VFrameworkQueue::flush();
        oneByOne = lines(receiver);
    }
    TellingReceiver batches(Delivery::Batches, 0x41);
    typing();
    VFrameworkQueue::flush();
    EXPECT_EQ(lines(batches), oneByOne);
    ASSERT_FALSE(oneByOne.empty());
    EXPECT_EQ(oneByOne.back(), "count 2 7") << "after every record told before it";
    EXPECT_EQ(batches.batchCount(), 2);
    EXPECT_EQ(VFrameworkQueue::pending(), 0u);
}

TEST_F(FrameworkQueueBatches, RecordsToldByAPostedCallAreHandedOverInTheSameDispatch)
{
    RecordingReceiver receiver(Delivery::Batches);
    VEventDispatcher::instance()->post([] { tellKey(0x44, 0, "d"); });
    EXPECT_TRUE(VCoreApplication::processEvents(0));
    ASSERT_EQ(receiver.keyEvents().size(), 1u);
    EXPECT_EQ(receiver.keyEvents()[0].key, 0x44);
    EXPECT_FALSE(VCoreApplication::processEvents(0)) << "nothing is left";
}

// Ends the event loop when it is told a device count.
class QuittingReceiver : public RecordingReceiver {
public:
    QuittingReceiver() : RecordingReceiver(Delivery::Batches) {}
    void deviceCountChanged(int type, int count) override
    {
        RecordingReceiver::deviceCountChanged(type, count);
        VCoreApplication::quit();
    }
};

TEST_F(FrameworkQueueBatches, RecordsToldBeforeExecAreHandedOverWithoutWaiting)
{
    // Nothing else will wake the loop: it must not wait while records wait.
    QuittingReceiver receiver;
    VInputDeviceManagerPrivate::get(manager())->setDeviceCount(VInputDeviceManager::DeviceTypeKeyboard, 1);
    EXPECT_EQ(VCoreApplication::exec(), 0);
    EXPECT_EQ(lines(receiver), (std::vector<std::string>{"count 2 1", "quit"}));
}

} // namespace
