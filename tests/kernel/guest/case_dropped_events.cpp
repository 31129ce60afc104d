// Events dropped for a reader that fell behind: keyview holds Shift, is
// stopped, Shift is released and 100 keys are typed meanwhile (far more than
// the 64 records the kernel queues for one reader), then keyview goes on and
// `a` is typed. The kernel has dropped the release of Shift; keyview must
// notice the drop (SYN_DROPPED), read the real key state and type "a".

#include <linux/input.h>
#include <signal.h>

#include "case_context.h"
#include "case_report.h"
#include "device_description.h"
#include "expected_lines.h"
#include "keyview_process.h"
#include "session.h"
#include "uinput_device.h"

void runDroppedEventsCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto [keyboard, node, keyview] = startOnKeyboard(context, DeviceDescription::keyboard("vesk dropping keyboard"));

    const size_t before = keyview->lines().size();
    keyboard->key(KEY_LEFTSHIFT, 1);
    report.expect(keyview->waitForLineCount(before + 2, AnswerTimeout), "keyview reports the Shift press");

    keyview->sendSignal(SIGSTOP);
    keyboard->key(KEY_LEFTSHIFT, 0);
    for (int i = 0; i < 100; ++i) {
        keyboard->key(KEY_X, 1);
        keyboard->key(KEY_X, 0);
    }
    keyview->sendSignal(SIGCONT);
    // The records typed while it was stopped are drained before the last key comes.
    keyview->settle(SettleTime);
    const size_t drained = keyview->inputLines().size();
    keyboard->key(KEY_A, 1);

    const std::vector<JsonLine> expected{ExpectedLine::modifiers(FrameworkModifier::None),
                                         ExpectedLine::key(ExpectedLine::KeyPress, KEY_A, 'A', 0, "a")};
    keyview->waitForLineCount(keyview->lines().size() + 2, AnswerTimeout);
    keyview->settle(SettleTime);
    expectLines(report, keyview->inputLines(drained), expected, "the key typed after the dropped events");
    report.expect(keyview->errorOutput().find("evdevkeyboard") == std::string::npos,
                  "no warning for the drop; stderr: " + keyview->errorOutput());
    keyboard->key(KEY_A, 0);
    terminateCleanly(report, *keyview);
}
