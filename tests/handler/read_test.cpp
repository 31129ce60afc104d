// Reading event records in the event loop.

#include <linux/input.h>

#include <cstdlib>

#include "handler_fixture.h"
#include "vcoreapplication.h"
#include "vsocketnotifier.h"

namespace {

using Lock = VKeyState::Lock;

constexpr int PressType = 6;
constexpr int ReleaseType = 7;

std::vector<int> keysOf(const std::vector<VKeyEventRecord> &events)
{
    std::vector<int> keys;
    for (const VKeyEventRecord &event : events)
        keys.push_back(event.key);
    return keys;
}

class ReadTest : public HandlerTest {
protected:
    // Opening may already write LED records; clearing them lets each test compare the complete
    // list of its own writes.
    ReadTest() : handler(makeHandler()) { keyboard.clearWritten(); }

    // Waits for at least this many events, so it cannot show that no more follow. Tests that need
    // an exact number call settle() and then check the size.
    bool waitForKeyEvents(size_t count)
    {
        return EmulatedDevice::waitFor([&] { return receiver.keyEvents().size() >= count; });
    }
    // Dispatches until the loop has nothing left to do for a while.
    static void settle() { VCoreApplication::processEventsFor(50); }

    // Declared before the handler, so it is constructed first and destroyed last, and is there for
    // as long as the handler can deliver events.
    RecordingReceiver receiver;
    std::unique_ptr<VEvdevKeyboardHandler> handler;
};

} // namespace

TEST_F(ReadTest, TwoRecordsInOneReadAreTranslatedInOrder)
{
    keyboard.writeRecords({makeInputEvent(EV_KEY, KEY_A, 1), makeInputEvent(EV_KEY, KEY_B, 1)});
    ASSERT_TRUE(waitForKeyEvents(2));
    EXPECT_EQ(keysOf(receiver.keyEvents()), (std::vector<int>{0x41, 0x42}));
    EXPECT_EQ(receiver.keyEvents()[0].text, VString("a"));
    // Native scan codes are the Linux key code plus 8, the offset XKB uses: KEY_A is 30, so 38 is
    // expected.
    EXPECT_EQ(receiver.keyEvents()[0].nativeScanCode, uint32_t(KEY_A + 8));
}

TEST_F(ReadTest, RecordSplitAcrossReadsIsJoinedBeforeTranslation)
{
    const input_event records[2] = {makeInputEvent(EV_KEY, KEY_A, 1), makeInputEvent(EV_KEY, KEY_B, 1)};
    const auto *bytes = reinterpret_cast<const uint8_t *>(records);
    // The first read takes 30 bytes from the device, the next one the other 18.
    keyboard.passNextRead();
    // Both reads are arranged before any byte is written, because writing makes the device
    // readable. A record has 24 bytes, so the first 30 hold record one and 6 bytes of record two;
    // the 18 served here complete it.
    keyboard.serveNextRead(bytes + 30, 18);
    keyboard.writeBytes(bytes, 30);

    ASSERT_TRUE(waitForKeyEvents(2));
    EXPECT_EQ(keysOf(receiver.keyEvents()), (std::vector<int>{0x41, 0x42}));
    // No third read is made: 30 + 18 = 48 bytes end exactly on a record boundary.
    EXPECT_EQ(keyboard.readCount(), 2);
}

TEST_F(ReadTest, OnlyKeyRecordsAreTranslated)
{
    keyboard.writeRecords({makeInputEvent(EV_MSC, MSC_SCAN, 0x70004), makeInputEvent(EV_KEY, KEY_A, 1),
                           makeInputEvent(EV_SYN, SYN_REPORT, 0), makeInputEvent(EV_LED, LED_CAPSL, 1),
                           makeInputEvent(EV_REL, REL_X, 5)});
    keyboard.key(KEY_B, 0);
    ASSERT_TRUE(waitForKeyEvents(2));
    // Gives a wrongly translated record time to show up, since the wait above returns as soon as
    // two events are there.
    settle();
    ASSERT_EQ(receiver.keyEvents().size(), 2u);
    EXPECT_EQ(receiver.keyEvents()[0].key, 0x41);
    EXPECT_EQ(receiver.keyEvents()[1].key, 0x42);
}

struct ValueCase {
    int32_t value;
    int type;
    bool autorepeat;
};

// gtest prints a case by its value (its bytes would include padding).
void PrintTo(const ValueCase &c, std::ostream *out)
{
    *out << "value " << c.value;
}

class ReadValueTest : public ReadTest, public ::testing::WithParamInterface<ValueCase> {};

// Only 0 and 2 have a meaning of their own, release and repeat; other values, such as 7 and -1,
// count as a plain press.
TEST_P(ReadValueTest, ValueGivesPressReleaseOrRepeat)
{
    keyboard.key(KEY_A, GetParam().value);
    ASSERT_TRUE(waitForKeyEvents(1));
    EXPECT_EQ(receiver.keyEvents()[0].type, GetParam().type);
    EXPECT_EQ(receiver.keyEvents()[0].autorepeat, GetParam().autorepeat);
}

INSTANTIATE_TEST_SUITE_P(Values, ReadValueTest,
                         ::testing::Values(ValueCase{0, ReleaseType, false}, ValueCase{1, PressType, false},
                                           ValueCase{2, PressType, true}, ValueCase{7, PressType, false},
                                           ValueCase{-1, PressType, false}),
                         [](const auto &info) {
                             // Test names may not contain a minus sign, so -1 becomes
                             // "value_minus_1", distinct from "value_1".
                             return "value_" + std::string(info.param.value < 0 ? "minus_" : "") +
                                    std::to_string(std::abs(info.param.value));
                         });

TEST_F(ReadTest, CapsLockSwitchesItsLed)
{
    keyboard.key(KEY_CAPSLOCK, 1);
    keyboard.key(KEY_CAPSLOCK, 0);
    ASSERT_TRUE(waitForKeyEvents(2));
    // One record for two key events: the lock changes on the press, and the release writes
    // nothing.
    EXPECT_EQ(keyboard.writtenRecords(), (std::vector<EmulatedRecord>{{EV_LED, LED_CAPSL, 1}}));
    EXPECT_TRUE(handler->keyState.locks[Lock::Caps]);

    keyboard.clearWritten();
    keyboard.key(KEY_CAPSLOCK, 1);
    ASSERT_TRUE(waitForKeyEvents(3));
    EXPECT_EQ(keyboard.writtenRecords(), (std::vector<EmulatedRecord>{{EV_LED, LED_CAPSL, 0}}));
}

TEST_F(ReadTest, NumAndScrollLockSwitchTheirLeds)
{
    // Sets the state directly, without writing to the LED, so the two keys toggle in opposite
    // directions: Num Lock goes off and Scroll Lock goes on.
    handler->keyState.locks[Lock::Num] = true;
    keyboard.key(KEY_NUMLOCK, 1);
    keyboard.key(KEY_SCROLLLOCK, 1);
    ASSERT_TRUE(waitForKeyEvents(2));
    EXPECT_EQ(keyboard.writtenRecords(),
              (std::vector<EmulatedRecord>{{EV_LED, LED_NUML, 0}, {EV_LED, LED_SCROLLL, 1}}));
}

TEST_F(ReadTest, SystemRequestsWriteNothing)
{
    keyboard.key(KEY_LEFTCTRL, 1);
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_DELETE, 1);  // reboot request
    keyboard.key(KEY_F1, 1);      // console switch
    keyboard.key(KEY_A, 1);
    // Five presses but three events: with Ctrl and Alt held, Delete and F1 are taken as requests
    // and never reach the receiver. The final A shows that keys after them are still delivered.
    ASSERT_TRUE(waitForKeyEvents(3));
    settle();
    EXPECT_EQ(keysOf(receiver.keyEvents()), (std::vector<int>{0x01000021, 0x01000023, 0x41}));
    EXPECT_TRUE(keyboard.writtenRecords().empty());
}

TEST_F(ReadTest, ReadTakesAtMostThirtyTwoRecords)
{
    std::vector<input_event> records(40, makeInputEvent(EV_KEY, KEY_A, 2));
    keyboard.writeRecords(records);

    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return keyboard.readCount() >= 1; }));
    // The events of one readiness report reach the receiver at the end of its dispatch.
    ASSERT_TRUE(waitForKeyEvents(1));
    // 32 of the 40 records fill the first read; the other 8 stay in the device, which remains
    // readable, and come with the second read.
    EXPECT_EQ(receiver.keyEvents().size(), 32u);
    EXPECT_EQ(keyboard.readCount(), 1);

    ASSERT_TRUE(waitForKeyEvents(40));
    EXPECT_EQ(receiver.keyEvents().size(), 40u);
    EXPECT_EQ(keyboard.readCount(), 2);
}

TEST_F(ReadTest, InterruptedReadIsRepeated)
{
    // Queued before the key is written, so that the reads it causes meet the failures.
    keyboard.failNextRead(EINTR);
    keyboard.failNextRead(EINTR);
    LogCapture log;
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(waitForKeyEvents(1));
    EXPECT_EQ(receiver.keyEvents()[0].key, 0x41);
    // The count includes failed reads: two interrupted ones and the third, which delivers the
    // record.
    EXPECT_EQ(keyboard.readCount(), 3);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ReadTest, PartialRecordIsHeldUntilItsRestArrives)
{
    const input_event records[2] = {makeInputEvent(EV_KEY, KEY_A, 1), makeInputEvent(EV_KEY, KEY_B, 1)};
    const auto *bytes = reinterpret_cast<const uint8_t *>(records);
    keyboard.writeBytes(bytes, 30);

    // The whole record goes on at once; the six bytes after it wait, without
    // the loop coming back for them while nothing new arrives.
    ASSERT_TRUE(waitForKeyEvents(1));
    settle();
    EXPECT_EQ(keysOf(receiver.keyEvents()), (std::vector<int>{0x41}));
    // The incomplete second record makes the handler try once more right away; EAGAIN ends that
    // attempt and the 6 bytes are kept.
    EXPECT_EQ(keyboard.readCount(), 2) << "30 bytes, then EAGAIN";

    keyboard.writeBytes(bytes + 30, 18);
    ASSERT_TRUE(waitForKeyEvents(2));
    EXPECT_EQ(keysOf(receiver.keyEvents()), (std::vector<int>{0x41, 0x42}));

    // A further whole record shows that the stream is aligned again; had the kept bytes been lost
    // or used twice, this one would be read from the wrong offset.
    keyboard.key(KEY_A, 0);
    ASSERT_TRUE(waitForKeyEvents(3));
    EXPECT_EQ(receiver.keyEvents()[2].type, ReleaseType);
    EXPECT_EQ(receiver.keyEvents()[2].key, 0x41);
}

TEST_F(ReadTest, WouldBlockEndsTheCallQuietly)
{
    // Only the first read fails; the record stays in the device, so the loop reports it readable
    // again and the key arrives without a new write.
    keyboard.failNextRead(EAGAIN);
    LogCapture log;
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(waitForKeyEvents(1));
    EXPECT_TRUE(log.lines().empty());
    ASSERT_NE(handler->notifier(), nullptr);
}

TEST_F(ReadTest, UnpluggedDeviceIsClosedAfterTheReleaseOfItsHeldKey)
{
    // Kept aside because handler->fd() is -1 after the unplug, and the old number is needed to see
    // that it was really closed.
    const int fd = handler->fd();
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(waitForKeyEvents(1));
    LogCapture log;
    keyboard.unplug();

    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return handler->fd() == -1; }));
    EXPECT_EQ(handler->notifier(), nullptr);
    EXPECT_FALSE(isOpenDescriptor(fd));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message, "evdevkeyboard: Could not read from input device (No such device)");
    // The device sent no release for A; the handler makes one up so that the key does not stay
    // pressed for the receiver.
    ASSERT_EQ(receiver.keyEvents().size(), 2u);
    EXPECT_EQ(receiver.keyEvents()[1].type, ReleaseType);
    EXPECT_EQ(receiver.keyEvents()[1].key, 0x41);

    // The dead node stays readable; a handler still watching it would read again.
    const int reads = keyboard.readCount();
    settle();
    EXPECT_EQ(keyboard.readCount(), reads);

    // LED writes of a disconnected handler fail silently.
    handler->switchLed(LED_CAPSL, true);
    EXPECT_TRUE(keyboard.writtenRecords().empty());
    EXPECT_EQ(log.lines().size(), 1u);

    // Its destruction asks the closed descriptor nothing: one warning in all for the unplug.
    handler.reset();
    EXPECT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.messages());
}

TEST_F(ReadTest, OtherReadErrorKeepsWatching)
{
    // Unlike ENODEV after an unplug, EIO is treated as passing: it is logged, and the pending key
    // is read at the next readiness report.
    keyboard.failNextRead(EIO);
    LogCapture log;
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(waitForKeyEvents(1));
    ASSERT_GE(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message, "evdevkeyboard: Could not read from input device (Input/output error)");
    EXPECT_NE(handler->notifier(), nullptr);
    EXPECT_GE(handler->fd(), 0);
}

TEST_F(ReadTest, EndOfFileIsReportedOnceAndStopsWatching)
{
    LogCapture log;
    keyboard.closeInput();
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return keyboard.readCount() >= 1; }));
    settle();

    // A device at end of file stays readable, so a notifier left enabled would fire again and
    // again; a count still at 1 after settling shows that it was switched off.
    EXPECT_EQ(keyboard.readCount(), 1);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message, "evdevkeyboard: Got EOF from the input device");
    ASSERT_NE(handler->notifier(), nullptr) << "the handler stays in place";
    EXPECT_FALSE(handler->notifier()->isEnabled());
    EXPECT_GE(handler->fd(), 0);
}
