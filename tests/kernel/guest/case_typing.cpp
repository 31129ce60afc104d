// Typing on a real uinput keyboard: text with Shift, digits, punctuation and
// Caps Lock, and the kernel's own auto-repeat.

#include <linux/input.h>

#include <thread>

#include "case_context.h"
#include "case_report.h"
#include "event_node.h"
#include "expected_lines.h"
#include "session.h"
#include "uinput_device.h"

using namespace std::chrono_literals;

void runTypingCase(CaseContext &context)
{
    auto [keyboard, node, keyview] = startOnKeyboard(context, DeviceDescription::keyboard("vesk typing keyboard"));

    Typist typist;
    // Strokes are made in the order they are played, because the typist keeps the lock state:
    // "caps On 9." has to be built after the capsLock() before it, and "x" after the one that
    // switches it off again.
    std::vector<Stroke> strokes = typist.type("Hello, World! 42 keys; 7+8=15 (ok)?");
    strokes.push_back(typist.capsLock());
    for (Stroke &stroke : typist.type("caps On 9."))
        strokes.push_back(std::move(stroke));
    strokes.push_back(typist.capsLock());
    for (Stroke &stroke : typist.type("x"))
        strokes.push_back(std::move(stroke));
    playStrokes(context, *keyboard, *keyview, strokes, 0, "typed text");
    terminateCleanly(context.report, *keyview);
}

// A held key: the kernel repeats it (value 2) once the repeat delay keyview
// set (400 ms) has passed; every repeat the kernel sent, as a second reader
// of the node sees them, is posted as a repeated press.
void runAutorepeatCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto [keyboard, reader, keyview] =
        startOnKeyboard(context, DeviceDescription::repeatingKeyboard("vesk repeat keyboard"));
    auto repeat = reader.repeat();
    report.expect(repeat && (*repeat)[0] == 400 && (*repeat)[1] == 80, "the device repeats with 400/80");

    keyboard->key(KEY_X, 1);
    // 760 ms in all: repeats are due at 400, 480, 560, 640 and 720 ms, and the extra 40 ms put the
    // release halfway between two of them.
    std::this_thread::sleep_for(400ms + 4 * 80ms + 40ms);
    keyboard->key(KEY_X, 0);

    std::this_thread::sleep_for(50ms);
    std::vector<input_event> records;
    // Only key records are kept, so the EV_SYN between them does not upset the count and positions
    // used below.
    for (const auto &record : reader.takeRecords())
        if (record.type == EV_KEY)
            records.push_back(record);
    int repeats = 0;
    for (const auto &record : records)
        repeats += record.code == KEY_X && record.value == 2;
    report.note("the kernel sent " + std::to_string(repeats) + " repeat(s)");
    // The size is checked first: it guarantees at least two records, which front() and back()
    // need. With five repeats there have to be seven.
    if (!report.expect(records.size() == size_t(repeats) + 2 && records.front().value == 1 &&
                           records.back().value == 0,
                       "the node carries the press, the repeats and the release of X only"))
        return;
    // Fewer than the five that are due are accepted, since a slow guest may delay the timer.
    report.expect(repeats >= 2, "the kernel repeats a key held for 760 ms");
    auto microseconds = [](const input_event &record) {
        return int64_t(record.input_event_sec) * 1000000 + int64_t(record.input_event_usec);
    };
    // The kernel's timestamps are used, so delays in this process do not matter. records[1] is the
    // first repeat, or the release if there was none; 10 ms of tolerance are allowed below.
    int64_t firstRepeatAfter = microseconds(records[1]) - microseconds(records[0]);
    report.expect(firstRepeatAfter >= 390000, "the first repeat comes after the 400 ms delay, not after " +
                                                  std::to_string(firstRepeatAfter / 1000) + " ms");

    std::vector<JsonLine> expected{ExpectedLine::modifiers(FrameworkModifier::None),
                                   ExpectedLine::key(ExpectedLine::KeyPress, KEY_X, 'X', 0, "x")};
    // The number of repeats comes from the node and not from a fixed figure, so keyview is
    // measured against what the kernel really sent. Five repeats make nine lines: modifiers and
    // press, five repeats, modifiers and release.
    for (int i = 0; i < repeats; ++i)
        expected.push_back(ExpectedLine::key(ExpectedLine::KeyPress, KEY_X, 'X', 0, "x", true));
    expected.push_back(ExpectedLine::modifiers(FrameworkModifier::None));
    expected.push_back(ExpectedLine::key(ExpectedLine::KeyRelease, KEY_X, 'X', 0, "x"));
    // The result is not needed: if lines are missing, expectLines reports them. Settling
    // afterwards gives surplus lines time to show up.
    keyview->waitFor([&](const std::vector<JsonLine> &) { return keyview->inputLines().size() >= expected.size(); },
                     AnswerTimeout);
    keyview->settle(SettleTime);
    expectLines(report, keyview->inputLines(), expected, "held key");
    terminateCleanly(report, *keyview);
}
