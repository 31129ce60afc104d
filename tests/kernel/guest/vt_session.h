#pragma once
// What the VT cases share: VT 1 typing as a console does for the length of a
// case, the state a VT taken by the plugin is in, and the lines of a switch.
//
// The guest keeps VT 1's keyboard off (guest_setup.h) so that the other cases
// type into nothing; a VT case turns it on so that it can tell whether typing
// reaches the tty, and off again when it ends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_line.h"

class CaseReport;

constexpr const char *FirstVt = "/dev/tty1";

// VT 1 on screen and typing (K_UNICODE) while this lives.
class TypingConsole {
public:
    explicit TypingConsole(CaseReport &report);
    ~TypingConsole();
    TypingConsole(const TypingConsole &) = delete;
    TypingConsole &operator=(const TypingConsole &) = delete;

    bool ready() const { return m_ready; }

private:
    CaseReport &m_report;
    bool m_ready = false;
};

// Each opens the VT anew (a tty whose controlling process ended is hung up on
// every descriptor open on it before) and checks its state.
// Taken by a plugin: keyboard off, switches under process control.
bool expectTaken(CaseReport &report, const std::string &path, std::string_view when);
// Given back: the keyboard mode it had before, and automatic switching.
bool expectGivenBack(CaseReport &report, const std::string &path, int keyboardMode, std::string_view when);
// Sets a VT's keyboard mode; false (reported) when refused.
bool setKeyboardMode(CaseReport &report, const std::string &path, int keyboardMode);

// {"event":"vt","active":A,"vt":N}
JsonLine vtLine(bool active, int number);
// The key, modifiers and vt lines of keyview, without the first `first` of them.
std::vector<JsonLine> inputAndVtLines(const std::vector<JsonLine> &lines, size_t first = 0);
