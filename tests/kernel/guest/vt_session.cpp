/*
 * Prepares VT 1 for typing and checks the keyboard and switching modes of a VT. TypingConsole
 * works by scope: its constructor brings VT 1 on screen with the keyboard on, and its destructor
 * brings it back and turns the keyboard off. The check functions open their own VirtualTerminal on
 * each call, which also drops the input queued on that VT, so pending input has to be read before
 * them. vtLine and inputAndVtLines provide expected and printed lines for a comparison.
 */
#include "vt_session.h"

#include <linux/kd.h>
#include <linux/vt.h>

#include "case_report.h"
#include "session.h"
#include "virtual_terminal.h"

TypingConsole::TypingConsole(CaseReport &report) : m_report(report)
{
    VirtualTerminal first(FirstVt, report);
    if (!first.valid())
        return;
    // A switch is requested only if another VT is on screen, and waited for only if the request
    // was accepted.
    if (first.activeVt() != 1 && !(first.activate(1) && first.waitActive(1, AnswerTimeout))) {
        report.fail("VT 1 cannot be brought on screen; VT " + std::to_string(first.activeVt()) + " is");
        return;
    }
    m_ready = report.expect(first.setKeyboardMode(K_UNICODE), "VT 1's keyboard can be switched on (K_UNICODE)");
}

// Runs on CaseCannotStart too, as the stack unwinds. The runner reads the verdict after the case
// has returned, so a failure reported here still counts.
TypingConsole::~TypingConsole()
{
    VirtualTerminal first(FirstVt, m_report);
    if (first.activeVt() != 1 && !(first.activate(1) && first.waitActive(1, AnswerTimeout)))
        m_report.fail("VT 1 cannot be brought back on screen after the case");
    m_report.expect(first.setKeyboardMode(K_OFF), "VT 1's keyboard is off again after the case");
}

bool expectTaken(CaseReport &report, const std::string &path, std::string_view when)
{
    const VirtualTerminal vt(path, report);
    const std::optional<int> mode = vt.keyboardMode();
    // Both results are stored before they are combined, so a wrong keyboard mode does not hide a
    // wrong switching mode. A failed query equals no mode and therefore fails the check.
    const bool off = report.expect(mode == K_OFF, std::string(when) + ": " + path +
                                                      "'s keyboard is off (K_OFF), it is " + keyboardModeName(mode));
    const bool controlled = report.expect(vt.switchingMode() == VT_PROCESS,
                                          std::string(when) + ": " + path + " switches under process control");
    return off && controlled;
}

bool expectGivenBack(CaseReport &report, const std::string &path, int keyboardMode, std::string_view when)
{
    const VirtualTerminal vt(path, report);
    const std::optional<int> mode = vt.keyboardMode();
    // The caller names the mode to expect, as the VT need not have been in K_UNICODE before.
    const bool back = report.expect(mode == keyboardMode, std::string(when) + ": " + path + "'s keyboard mode is " +
                                                              keyboardModeName(keyboardMode) + " again, it is " +
                                                              keyboardModeName(mode));
    const bool automatic = report.expect(vt.switchingMode() == VT_AUTO,
                                         std::string(when) + ": " + path + " switches automatically again (VT_AUTO)");
    return back && automatic;
}

bool setKeyboardMode(CaseReport &report, const std::string &path, int keyboardMode)
{
    VirtualTerminal vt(path, report);
    // The mode belongs to the VT and not to this descriptor, so it stays after vt is closed on
    // return.
    return report.expect(vt.setKeyboardMode(keyboardMode),
                         path + ": KDSKBMODE " + keyboardModeName(keyboardMode) + " is taken");
}

JsonLine vtLine(bool active, int number)
{
    return JsonLine().set("event", "vt").set("active", active).set("vt", int64_t(number));
}

std::vector<JsonLine> inputAndVtLines(const std::vector<JsonLine> &lines, size_t first)
{
    std::vector<JsonLine> selected;
    size_t seen = 0;
    // seen grows only for lines of these kinds, so first counts among them and not among all
    // lines. From key, deviceCount, vt, key with first 1, the result is vt, key.
    for (const JsonLine &line : lines)
        if ((line.isEvent("key") || line.isEvent("modifiers") || line.isEvent("vt")) && seen++ >= first)
            selected.push_back(line);
    return selected;
}
