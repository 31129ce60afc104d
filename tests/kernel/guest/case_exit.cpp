// The ways keyview ends on a real device: zap (Ctrl+Alt+Backspace) quits it,
// disable-zap keeps it running, SIGTERM ends it cleanly and lets go of the
// grab.

#include <linux/input.h>

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "case_context.h"
#include "case_report.h"
#include "event_node.h"
#include "expected_lines.h"
#include "session.h"
#include "uinput_device.h"

using namespace std::chrono_literals;
using namespace ExpectedLine;

namespace {

// Key, modifiers and quit lines, in order.
std::vector<JsonLine> keyAndQuitLines(const std::vector<JsonLine> &lines)
{
    // Filters by exclusion, so a line of an unexpected kind stays in the list and makes the
    // comparison fail.
    std::vector<JsonLine> selected;
    for (const auto &line : lines)
        if (!line.isEvent("deviceCount"))
            selected.push_back(line);
    return selected;
}

// Control and Alt pressed: the lines keyview prints for them.
std::vector<JsonLine> controlAltPressLines()
{
    // Each press gives its modifiers line first. The key line after it carries the modifiers held
    // before that press: none for Control, Control alone for Alt.
    return {modifiers(FrameworkModifier::Control),
            key(KeyPress, KEY_LEFTCTRL, FrameworkKey::Control, FrameworkModifier::None, ""),
            modifiers(FrameworkModifier::Control | FrameworkModifier::Alt),
            key(KeyPress, KEY_LEFTALT, FrameworkKey::Alt, FrameworkModifier::Control, "")};
}

// The modifiers go down first, so that Backspace arrives with both held. All three keys are left
// down, and releasing them is up to the caller.
void pressZap(UinputDevice &keyboard)
{
    keyboard.key(KEY_LEFTCTRL, 1);
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_BACKSPACE, 1);
}

} // namespace

void runZapCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto session = startOnKeyboard(context, DeviceDescription::keyboard("vesk zap keyboard"));
    // Bound by reference, so that the keyview started later in the same session is seen through
    // the same name.
    auto &[keyboard, node, keyview] = session;
    pressZap(*keyboard);
    if (expectCleanExit(report, *keyview, "Ctrl+Alt+Backspace")) {
        auto expected = controlAltPressLines();
        // Backspace gives no key line of its own here: the quit line follows straight after the
        // two modifier presses.
        expected.push_back(quit());
        expectLines(report, keyAndQuitLines(keyview->lines()), expected, "zap");
    }
    // The first keyview goes before the keys are released, so the releases reach no keyview and
    // the second run starts with nothing held.
    keyview.reset();
    for (int code : {KEY_BACKSPACE, KEY_LEFTALT, KEY_LEFTCTRL})
        keyboard->key(code, 0);

    if (!startKeyviewOn(context, session, {"disable-zap"}))
        return;
    pressZap(*keyboard);
    // Only Backspace is released. Ctrl and Alt stay down, which is why the last two expected lines
    // still carry both modifiers.
    keyboard->key(KEY_BACKSPACE, 0);
    auto expected = controlAltPressLines();
    // The system key's release is posted; its record is Escape, with the
    // modifiers held.
    expected.push_back(modifiers(FrameworkModifier::Control | FrameworkModifier::Alt));
    expected.push_back(key(KeyRelease, KEY_BACKSPACE, FrameworkKey::Escape,
                           FrameworkModifier::Control | FrameworkModifier::Alt, ""));
    keyview->waitForLineCount(keyview->lines().size() + expected.size(), AnswerTimeout);
    keyview->settle(SettleTime);
    // Asked after settling, so that a quit that comes late is caught too.
    report.expect(keyview->running(), "with disable-zap keyview keeps running after Ctrl+Alt+Backspace");
    expectLines(report, keyAndQuitLines(keyview->lines()), expected, "zap disabled");
    terminateCleanly(report, *keyview);
}

void runTerminateCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto [keyboard, reader, keyview] =
        startOnKeyboard(context, DeviceDescription::keyboard("vesk terminate keyboard"), {"grab=1"});
    // Noted without failing the case.
    if (!keyview->catchesSignal(SIGTERM))
        report.note("keyview did not catch SIGTERM yet when it reported its keyboard: a SIGTERM now would kill it");
    // The kernel lets one descriptor hold the grab at a time, so a second attempt through the
    // reader's own descriptor fails with EBUSY while keyview has it.
    report.expect(reader.grab(1) == EBUSY, "keyview holds the grab while it runs");
    std::string node = keyboard->node();
    bool holdsNode = false;
    for (const auto &path : keyview->openPaths())
        holdsNode = holdsNode || path == node;
    report.expect(holdsNode, "keyview holds " + node + " open while it runs");

    // The grab can be tested as free only once the process is gone, so the case stops if it did
    // not end cleanly.
    if (!terminateCleanly(report, *keyview))
        return;
    // No key was typed in this case, so a single key line would come from the shutdown itself.
    report.expect(countLines(keyview->lines(), "key") == 0, "SIGTERM posts no key event");
    int grabError = reader.grab(1);
    report.expect(grabError == 0, std::string("the grab is free once keyview has ended, EVIOCGRAB gives ") +
                                      (grabError ? std::strerror(grabError) : "success"));
    // The successful test above made the reader the holder, so it gives the grab back.
    reader.grab(0);
}
