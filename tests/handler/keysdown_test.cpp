// The keys a handler has seen down: brought back in step with the device
// after the kernel dropped events, and released when the device goes.

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <array>
#include <string>
#include <utility>

#include "handler_fixture.h"
#include "vcoreapplication.h"
#include "vfd.h"
#include "vkeyset.h"
#include "vnamespace.h"

namespace {

// One posted key event in a line: "+a" press, "*a" repeat, "-a" release,
// with the key's text or name and the modifiers held ("+A/shift").
std::string describe(const VKeyEventRecord &event)
{
    std::string line = event.type != VEventType::KeyPress ? "-" : event.autorepeat ? "*" : "+";
    switch (event.key) {
    case Vt::Key_Shift: line += "Shift"; break;
    case Vt::Key_Control: line += "Control"; break;
    default: line += event.text.isEmpty() ? "key" + std::to_string(event.key) : event.text.toUtf8();
    }
    if (event.modifiers & Vt::ShiftModifier)
        line += "/shift";
    if (event.modifiers & Vt::ControlModifier)
        line += "/control";
    return line;
}

std::vector<std::string> describe(const std::vector<VKeyEventRecord> &events)
{
    std::vector<std::string> lines;
    for (const VKeyEventRecord &event : events)
        lines.push_back(describe(event));
    return lines;
}

std::vector<input_event> frame(std::initializer_list<std::pair<uint16_t, int32_t>> keys)
{
    std::vector<input_event> records;
    for (const auto &[code, value] : keys)
        records.push_back(makeInputEvent(EV_KEY, code, value));
    records.push_back(makeInputEvent(EV_SYN, SYN_REPORT, 0));
    return records;
}

std::vector<input_event> operator+(std::vector<input_event> a, const std::vector<input_event> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const input_event endOfFrame = makeInputEvent(EV_SYN, SYN_REPORT, 0);
// The end of the frame whose start the kernel dropped.
const std::vector<input_event> endOfLostFrame = {endOfFrame};

class KeysDownTest : public HandlerTest {
protected:
    KeysDownTest() : handler(makeHandler()) {}

    // Runs the loop until the device has nothing left to read and the handler has posted it.
    void settle() { VCoreApplication::processEventsFor(50); }

    RecordingReceiver receiver;
    std::unique_ptr<VEvdevKeyboardHandler> handler;
};

// A key record led by its scan code, then SYN_REPORT: a USB keyboard's frame.
std::vector<input_event> scannedFrame(uint16_t code, int32_t value)
{
    return {makeInputEvent(EV_MSC, MSC_SCAN, 0x70000 + code), makeInputEvent(EV_KEY, code, value), endOfFrame};
}

// Frames of one key, pressed and released by turns from `first`, `count` in all.
std::vector<input_event> alternating(uint16_t code, int32_t first, int count)
{
    std::vector<input_event> records;
    for (int i = 0; i < count; ++i)
        records = records + scannedFrame(code, (first + i) % 2);
    return records;
}

// Before: read and posted first. Then the kernel loses `lost` (after `filler`
// records of another type, queued with them), and the reader gets SYN_DROPPED
// followed by `after`, all in the same read unless filler or their number
// pushes them into the next. The device's key state holds all of them when
// the handler reads it, and the kernel then discards the key records still
// queued. `later` comes once the handler has read all that: newer than the state.
struct DropCase {
    const char *name;
    std::vector<input_event> before;
    size_t filler;
    std::vector<input_event> lost;
    std::vector<input_event> after;
    std::vector<input_event> later;
    std::vector<std::string> postedAfterDrop;
    int keysChanged;
};

void PrintTo(const DropCase &c, std::ostream *os)
{
    *os << c.name;
}

class DropTest : public KeysDownTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, KeyStateIsResynchronisedAfterDroppedEvents)
{
    const DropCase &c = GetParam();
    keyboard.writeRecords(c.before);
    settle();
    const size_t postedBefore = receiver.keyEvents().size();

    LogCapture log("vesk.nyx.input.debug=true");
    std::vector<input_event> filler(c.filler, makeInputEvent(EV_MSC, MSC_SCAN, 4));
    keyboard.writeRecords(filler);
    keyboard.dropRecords(c.lost);
    keyboard.writeRecords(c.after);
    settle();
    keyboard.writeRecords(c.later);
    settle();

    const std::vector<VKeyEventRecord> events = receiver.keyEvents();
    EXPECT_EQ(describe({events.begin() + long(postedBefore), events.end()}), c.postedAfterDrop);
    EXPECT_EQ(log.count("evdevkeyboard: Resynchronised after dropped events: " + std::to_string(c.keysChanged) +
                        " keys changed"),
              1)
        << ::testing::PrintToString(log.messages());
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(keyboard.ioctlCount(EVIOCGKEY(96)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    ::testing::Values(
        // Shift let go while the records were lost: released at the resync, so 'a' is lower case.
        DropCase{"ShiftReleasedDuringTheDrop", frame({{KEY_LEFTSHIFT, 1}}), 0,
                 frame({{KEY_LEFTSHIFT, 0}}) + frame({{KEY_B, 1}}) + frame({{KEY_B, 0}}), endOfLostFrame,
                 frame({{KEY_A, 1}}), {"-Shift/shift", "+a"}, 1},
        // A letter held across the drop: nothing changed, and its repeats go on.
        DropCase{"LetterHeldAcrossTheDrop", frame({{KEY_A, 1}}), 0, frame({{KEY_B, 1}}) + frame({{KEY_B, 0}}),
                 endOfLostFrame, frame({{KEY_A, 2}}), {"*a"}, 0},
        // Released during the drop, its repeats still queued: the release is posted, the repeats are not.
        DropCase{"RepeatsQueuedBeforeAReleaseAreNotPosted", frame({{KEY_A, 1}}), 0, {},
                 endOfLostFrame + frame({{KEY_A, 2}}) + frame({{KEY_A, 2}}) + frame({{KEY_A, 0}}), {}, {"-a"}, 1},
        // Nothing held before or after: no event at all.
        DropCase{"NothingChanged", frame({{KEY_A, 1}}) + frame({{KEY_A, 0}}), 0,
                 frame({{KEY_B, 1}}) + frame({{KEY_B, 0}}), endOfLostFrame, {}, {}, 0},
        // The rest of the lost frame is dropped too (its B press would be typed otherwise).
        DropCase{"RestOfTheFrameIsDropped", {}, 0, {}, {makeInputEvent(EV_KEY, KEY_B, 1), endOfFrame}, {}, {}, 0},
        // Shift pressed while the records were lost: pressed at the resync, so 'a' is upper case.
        DropCase{"ShiftPressedDuringTheDrop", {}, 0, frame({{KEY_LEFTSHIFT, 1}}), endOfLostFrame,
                 frame({{KEY_A, 1}}), {"+Shift", "+A/shift"}, 1},
        // Its release queued after the frame is the one posted; the resync does not post a second.
        DropCase{"QueuedReleaseIsPostedOnce", frame({{KEY_LEFTSHIFT, 1}}), 0, {},
                 endOfLostFrame + frame({{KEY_LEFTSHIFT, 0}}), frame({{KEY_A, 1}}), {"-Shift/shift", "+a"}, 1},
        // A modifier press still queued after the frame is not posted twice.
        DropCase{"QueuedPressIsPostedOnce", {}, 0, {}, endOfLostFrame + frame({{KEY_LEFTCTRL, 1}}),
                 frame({{KEY_A, 1}}), {"+Control", "+a/control"}, 1},
        // A character key pressed while the records were lost is not typed late; its
        // repeats and release stay hidden, and its next press types again.
        DropCase{"CharacterPressedDuringTheDropIsNotTyped", {}, 0, frame({{KEY_A, 1}}), endOfLostFrame,
                 frame({{KEY_A, 2}}) + frame({{KEY_A, 0}}) + frame({{KEY_A, 1}}), {"+a"}, 0},
        // A character key pressed after the lost records, in the same read: it is
        // down when the state is read, so it is not typed late either.
        DropCase{"CharacterQueuedAfterTheDropIsNotTyped", {}, 0, {}, endOfLostFrame + frame({{KEY_A, 1}}),
                 frame({{KEY_A, 0}}) + frame({{KEY_B, 1}}), {"+b"}, 0},
        // SYN_DROPPED ends one read (32 records) and the frame's end comes with the next.
        DropCase{"DropAcrossTwoReads", frame({{KEY_LEFTSHIFT, 1}}), 31, frame({{KEY_LEFTSHIFT, 0}}),
                 std::vector<input_event>{makeInputEvent(EV_KEY, KEY_B, 0), endOfFrame}, frame({{KEY_A, 1}}),
                 {"-Shift/shift", "+a"}, 1},
        // More than a read queued past the drop: Shift pressed and released by turns
        // and up at last. The rest of the first read is older than the key state, and
        // what followed it the kernel discarded: Shift goes up once, and 'a' is lower case.
        DropCase{"ModifierFloodPastOneRead", frame({{KEY_LEFTSHIFT, 1}}), 0, {},
                 endOfLostFrame + alternating(KEY_LEFTSHIFT, 0, 21), frame({{KEY_A, 1}}), {"-Shift/shift", "+a"}, 1},
        // The same with Shift down at last: pressed once, so 'a' is upper case.
        DropCase{"ModifierFloodPastOneReadEndingDown", {}, 0, {}, endOfLostFrame + alternating(KEY_LEFTSHIFT, 1, 21),
                 frame({{KEY_A, 1}}), {"+Shift", "+A/shift"}, 1},
        // A letter tapped in frames past one read, up at last: none of it is typed
        // late, and no release goes without its press.
        DropCase{"LetterFloodPastOneRead", {}, 0, {}, endOfLostFrame + alternating(KEY_B, 1, 22), frame({{KEY_A, 1}}),
                 {"+a"}, 0}),
    [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

TEST_F(KeysDownTest, DropInTheMiddleOfABatchKeepsWhatCameBefore)
{
    // One read holds a frame, the drop and the rest of the lost frame.
    keyboard.writeRecords(frame({{KEY_A, 1}}));
    keyboard.dropRecords(frame({{KEY_A, 0}}) + frame({{KEY_LEFTSHIFT, 1}}));
    keyboard.writeRecords({makeInputEvent(EV_KEY, KEY_C, 1), endOfFrame});
    settle();
    EXPECT_EQ(keyboard.readCount(), 1);
    keyboard.writeRecords(frame({{KEY_B, 1}}));
    settle();
    EXPECT_EQ(describe(receiver.keyEvents()), (std::vector<std::string>{"+a", "-a", "+Shift", "+B/shift"}));
}

TEST_F(KeysDownTest, ReadingTheKeyStateDiscardsTheQueuedKeyRecordsAsTheKernelDoes)
{
    // What the drop cases rely on: the emulated device answers EVIOCGKEY as evdev does.
    VFd reader = VFd::open(keyboard.path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_TRUE(reader.isValid());
    keyboard.writeRecords(scannedFrame(KEY_A, 1) + frame({{KEY_B, 1}}) + scannedFrame(KEY_C, 1));
    VKeySet::KernelBitmap bits{};
    ASSERT_GE(::ioctl(reader.get(), EVIOCGKEY(sizeof bits), bits.data()), 0);
    EXPECT_EQ(VKeySet::fromKernelBitmap(bits).count(), 3u);
    std::array<input_event, 8> queued{};
    const ssize_t n = ::read(reader.get(), queued.data(), sizeof queued);
    // The frame of B held nothing else and went with it.
    ASSERT_EQ(n, ssize_t(4 * sizeof(input_event)));
    const uint16_t types[] = {EV_MSC, EV_SYN, EV_MSC, EV_SYN};
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(queued[i].type, types[i]) << "record " << i;
    EXPECT_EQ(queued[2].value, 0x70000 + KEY_C);
}

TEST_F(KeysDownTest, HeldKeysAreReleasedInCodeOrderThroughTranslation)
{
    keyboard.writeRecords(frame({{KEY_LEFTSHIFT, 1}}) + frame({{KEY_B, 1}}) + frame({{KEY_A, 1}}));
    settle();
    receiver.clear();
    handler->releaseHeldKeys();
    RecordingReceiver::flush();
    EXPECT_EQ(describe(receiver.keyEvents()), (std::vector<std::string>{"-A/shift", "-Shift/shift", "-b"}));
    EXPECT_TRUE(handler->keysDown().isEmpty());
    EXPECT_EQ(handler->keyState.modifierState, 0);

    receiver.clear();
    handler->releaseHeldKeys();
    RecordingReceiver::flush();
    EXPECT_TRUE(receiver.keyEvents().empty()) << "nothing is held any more";
}

TEST_F(KeysDownTest, FinishingADeviceReadsWhatIsQueuedThenReleasesWhatIsHeld)
{
    keyboard.writeRecords(frame({{KEY_LEFTSHIFT, 1}}));
    settle();
    // Queued, not read yet: the handler reads them before it lets the keys go.
    keyboard.writeRecords(frame({{KEY_A, 1}}) + frame({{KEY_A, 0}}) + frame({{KEY_B, 1}}));
    handler->finishDevice();
    RecordingReceiver::flush();
    EXPECT_EQ(describe(receiver.keyEvents()),
              (std::vector<std::string>{"+Shift", "+A/shift", "-A/shift", "+B/shift", "-Shift/shift", "-b"}));
    EXPECT_TRUE(handler->keysDown().isEmpty());
}

TEST_F(KeysDownTest, DeviceGoneWithItsQueueLostReleasesWhatIsHeld)
{
    keyboard.writeRecords(frame({{KEY_LEFTSHIFT, 1}}) + frame({{KEY_A, 1}}));
    settle();
    LogCapture log;
    keyboard.unplugLosingQueue();
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return handler->fd() == -1; }));
    settle();
    EXPECT_EQ(describe(receiver.keyEvents()),
              (std::vector<std::string>{"+Shift", "+A/shift", "-A/shift", "-Shift/shift"}));
    EXPECT_EQ(log.count("evdevkeyboard: Could not read from input device (No such device)"), 1);
}

TEST_F(KeysDownTest, KeyStateThatCannotBeReadLeavesTheKeysAsTheyWere)
{
    keyboard.writeRecords(frame({{KEY_LEFTSHIFT, 1}}));
    settle();
    keyboard.failIoctl(EVIOCGKEY(96), EIO);
    LogCapture log("vesk.nyx.input.debug=true");
    keyboard.dropRecords(frame({{KEY_LEFTSHIFT, 0}}));
    keyboard.writeRecords({endOfFrame});
    keyboard.writeRecords(frame({{KEY_A, 1}}));
    settle();
    EXPECT_EQ(describe(receiver.keyEvents()), (std::vector<std::string>{"+Shift", "+A/shift"}));
    EXPECT_EQ(log.count("evdevkeyboard: Events were dropped and the key state cannot be read: Input/output error"),
              1);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(KeysDownTest, ModifierPressedInOneDropAndReleasedInAnotherIsPostedWhenPressedAgain)
{
    // Pressed while records were lost: the first resynchronisation presses it.
    keyboard.dropRecords(frame({{KEY_LEFTSHIFT, 1}}));
    keyboard.writeRecords(endOfLostFrame);
    settle();
    // Released while records were lost again: the second one releases it.
    keyboard.dropRecords(frame({{KEY_LEFTSHIFT, 0}}));
    keyboard.writeRecords(endOfLostFrame);
    settle();
    // Pressed again: the user's own press, held while a is typed.
    keyboard.writeRecords(frame({{KEY_LEFTSHIFT, 1}}) + frame({{KEY_A, 1}}));
    settle();
    EXPECT_EQ(describe(receiver.keyEvents()),
              (std::vector<std::string>{"+Shift", "-Shift/shift", "+Shift", "+A/shift"}));
    EXPECT_TRUE(handler->keysDown().contains(KEY_LEFTSHIFT));
}

} // namespace
