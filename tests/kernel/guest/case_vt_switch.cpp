// Switching VTs with "vt" on real VTs: Ctrl+Alt+F2 goes to VT 2 with the
// held modifiers released; what is typed on VT 2 reaches VT 2 and nothing of
// it is posted; Ctrl+Alt+F1 typed there comes back without leaving Ctrl or
// Alt down; a switch made from outside (VT_ACTIVATE, as chvt) goes away and
// back too.

#include <linux/input.h>
#include <linux/kd.h>

#include <string>
#include <vector>

#include "case_context.h"
#include "case_report.h"
#include "expected_lines.h"
#include "session.h"
#include "virtual_terminal.h"
#include "vt_session.h"

using namespace ExpectedLine;

namespace {

constexpr uint32_t KeyF2 = 0x01000031;  // the framework's F2
constexpr const char *SecondVt = "/dev/tty2";

// Waits until keyview has printed `count` key, modifiers and vt lines after the first `first`.
bool waitForLines(KeyviewProcess &keyview, size_t first, size_t count)
{
    return keyview.waitFor(
        [&](const std::vector<JsonLine> &lines) { return inputAndVtLines(lines, first).size() >= count; },
        AnswerTimeout);
}

void press(UinputDevice &keyboard, std::initializer_list<int> codes, int value)
{
    for (const int code : codes)
        keyboard.key(code, value);
}

// Typed on the other VT: it lands in that VT's queue, keyview shows nothing of it.
void typeAway(CaseContext &context, UinputDevice &keyboard, KeyviewProcess &keyview, VirtualTerminal &there,
              VirtualTerminal &here, std::string_view text, std::string_view when)
{
    CaseReport &report = context.report;
    const size_t before = inputAndVtLines(keyview.lines()).size();
    const std::optional<int> queuedBefore = there.pendingInput();
    Typist typist;
    for (const Stroke &stroke : typist.type(text))
        for (auto [code, value] : stroke.keyRecords)
            keyboard.key(code, value);
    const auto deadline = KeyviewProcess::Clock::now() + AnswerTimeout;
    while (there.pendingInput().value_or(0) < queuedBefore.value_or(0) + int(text.size()) &&
           KeyviewProcess::Clock::now() < deadline)
        keyview.settle(std::chrono::milliseconds(10));
    keyview.settle(SettleTime);
    report.expect(there.pendingInput() == queuedBefore.value_or(0) + int(text.size()),
                  std::string(when) + ": what is typed reaches " + there.path());
    report.expect(here.pendingInput() == 0, std::string(when) + ": nothing reaches " + here.path());
    expectLines(report, inputAndVtLines(keyview.lines(), before), {}, std::string(when) + ": keyview shows nothing");
}

} // namespace

void runVtSwitchCase(CaseContext &context)
{
    CaseReport &report = context.report;
    TypingConsole console(report);
    if (!console.ready())
        return;
    VirtualTerminal tty1(FirstVt, report), tty2(SecondVt, report);  // opening tty2 allocates VT 2
    if (!tty1.valid() || !tty2.valid())
        return;
    report.note("VT 2 starts with keyboard mode " + keyboardModeName(tty2.keyboardMode()));
    auto session = startOnKeyboard(context, DeviceDescription::keyboard("vesk vt switch keyboard"), {"vt=/dev/tty1"});
    auto &[keyboard, node, keyview] = session;
    expectTaken(report, FirstVt, "keyview running");

    // Ctrl+Alt+F2 on VT 1: the plugin switches, and lets go of Ctrl and Alt first.
    press(*keyboard, {KEY_LEFTCTRL, KEY_LEFTALT, KEY_F2}, 1);
    report.expect(tty1.waitActive(2, AnswerTimeout),
                  "Ctrl+Alt+F2 brings VT 2 on screen, VT " + std::to_string(tty1.activeVt()) + " is");
    const std::vector<JsonLine> switchedAway = {
        modifiers(FrameworkModifier::Control),
        key(KeyPress, KEY_LEFTCTRL, FrameworkKey::Control, FrameworkModifier::None, ""),
        modifiers(FrameworkModifier::Control | FrameworkModifier::Alt),
        key(KeyPress, KEY_LEFTALT, FrameworkKey::Alt, FrameworkModifier::Control, ""),
        // Released at the switch, in key code order; F2's press was the switch and was not posted.
        modifiers(FrameworkModifier::Alt),
        key(KeyRelease, KEY_LEFTCTRL, FrameworkKey::Control, FrameworkModifier::Control | FrameworkModifier::Alt, ""),
        modifiers(FrameworkModifier::None),
        key(KeyRelease, KEY_LEFTALT, FrameworkKey::Alt, FrameworkModifier::Alt, ""),
        modifiers(FrameworkModifier::None),
        key(KeyRelease, KEY_F2, KeyF2, FrameworkModifier::None, ""),
        vtLine(false, 1),
    };
    waitForLines(*keyview, 0, switchedAway.size());
    keyview->settle(SettleTime);
    expectLines(report, inputAndVtLines(keyview->lines()), switchedAway, "Ctrl+Alt+F2");

    press(*keyboard, {KEY_F2, KEY_LEFTALT, KEY_LEFTCTRL}, 0);
    typeAway(context, *keyboard, *keyview, tty2, tty1, "away", "typing on VT 2");

    // Ctrl+Alt+F1 typed on VT 2: the kernel's console there switches back.
    size_t before = inputAndVtLines(keyview->lines()).size();
    press(*keyboard, {KEY_LEFTCTRL, KEY_LEFTALT, KEY_F1}, 1);
    report.expect(tty1.waitActive(1, AnswerTimeout), "Ctrl+Alt+F1 on VT 2 brings VT 1 back");
    waitForLines(*keyview, before, 1);
    press(*keyboard, {KEY_F1, KEY_LEFTALT, KEY_LEFTCTRL}, 0);
    keyview->settle(SettleTime);
    expectLines(report, inputAndVtLines(keyview->lines(), before), {vtLine(true, 1)},
                "back with Ctrl+Alt+F1: the keys of the switch back are not posted");
    Typist typist;
    playStrokes(context, *keyboard, *keyview, typist.type("back"), keyview->inputLines().size(),
                "typing on VT 1 again: no modifier stuck");

    // A switch made from outside, away and back.
    before = inputAndVtLines(keyview->lines()).size();
    report.expect(tty2.activate(2) && tty1.waitActive(2, AnswerTimeout), "VT_ACTIVATE 2 from outside switches");
    waitForLines(*keyview, before, 1);
    expectLines(report, inputAndVtLines(keyview->lines(), before), {vtLine(false, 1)}, "VT_ACTIVATE 2 from outside");
    typeAway(context, *keyboard, *keyview, tty2, tty1, "x", "typing on VT 2 again");
    before = inputAndVtLines(keyview->lines()).size();
    report.expect(tty2.activate(1) && tty1.waitActive(1, AnswerTimeout), "VT_ACTIVATE 1 from outside switches back");
    waitForLines(*keyview, before, 1);
    expectLines(report, inputAndVtLines(keyview->lines(), before), {vtLine(true, 1)}, "VT_ACTIVATE 1 from outside");
    playStrokes(context, *keyboard, *keyview, typist.type("ok"), keyview->inputLines().size(),
                "typing after VT_ACTIVATE 1 from outside");
    report.expect(tty1.pendingInput() == 0, "nothing typed reached VT 1's input queue");

    if (terminateCleanly(report, *keyview))
        expectGivenBack(report, FirstVt, K_UNICODE, "after SIGTERM");
}
