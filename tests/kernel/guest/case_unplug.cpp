// A keyboard unplugged (UI_DEV_DESTROY) while a key is held: the kernel's
// release is posted, keyview warns once that the read failed, lets go of the
// dead node, and its other keyboard goes on working; to its end nothing more
// is asked of the dead keyboard.

#include <linux/input.h>

#include "case_context.h"
#include "case_report.h"
#include "expected_lines.h"
#include "session.h"
#include "uinput_device.h"

namespace {

constexpr std::string_view ReadFailure = "evdevkeyboard: Could not read from input device";

} // namespace

void runUnplugCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto unplugged = createDevice(context, DeviceDescription::keyboard("vesk unplugged keyboard"));
    auto remaining = createDevice(context, DeviceDescription::keyboard("vesk remaining keyboard"));
    std::string goneNode = unplugged->node();
    auto keyview = startKeyview(context, pluginArguments({goneNode, remaining->node()}), 2);
    if (!keyview)
        return;
    size_t countsBefore = countLines(keyview->lines(), "deviceCount");

    std::vector<JsonLine> expected{ExpectedLine::modifiers(FrameworkModifier::None),
                                   ExpectedLine::key(ExpectedLine::KeyPress, KEY_A, 'A', 0, "a")};
    unplugged->key(KEY_A, 1);
    keyview->waitForLineCount(keyview->lines().size() + 2, AnswerTimeout);
    unplugged->destroy();

    expected.push_back(ExpectedLine::modifiers(FrameworkModifier::None));
    expected.push_back(ExpectedLine::key(ExpectedLine::KeyRelease, KEY_A, 'A', 0, "a"));
    bool warned = keyview->waitFor(
        [&](const std::vector<JsonLine> &) { return keyview->errorOutput().find(ReadFailure) != std::string::npos; },
        AnswerTimeout);
    report.expect(warned, "keyview warns \"" + std::string(ReadFailure) + "\"; stderr: " + keyview->errorOutput());
    keyview->settle(SettleTime);
    expectLines(report, keyview->inputLines(), expected, "the held key of the unplugged keyboard");

    Typist typist;
    playStrokes(context, *remaining, *keyview, typist.type("b"), keyview->inputLines().size(),
                "typing on the remaining keyboard");
    report.expect(occurrences(keyview->errorOutput(), ReadFailure) == 1,
                  "the failed read is reported once; stderr: " + keyview->errorOutput());
    for (const auto &path : keyview->openPaths())
        report.expect(path.rfind(goneNode, 0) != 0, "keyview has closed the unplugged node, it still holds " + path);
    report.expect(countLines(keyview->lines(), "deviceCount") == countsBefore,
                  "the keyboard count is not reported again after the unplug");
    terminateCleanly(report, *keyview);
    // The unplugged keyboard's handler goes with keyview: its closed descriptor is asked nothing.
    const std::string errors = keyview->errorOutput();
    report.note(std::to_string(occurrences(errors, "evdevkeyboard: ")) + " warning(s) for the unplug, to the end");
    report.expect(occurrences(errors, "evdevkeyboard: Failed to query led states") == 0,
                  "no LED query of the keyboard gone; stderr: " + errors);
}
