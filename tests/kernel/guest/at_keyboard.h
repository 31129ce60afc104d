#pragma once
// AtKeyboardAway: the machine's own "AT Translated Set 2 keyboard" unbound
// from its driver (atkbd) while the object lives, so that a case can start
// with no keyboard at all; bound again, and waited for, when it goes.

#include <string>

class CaseReport;

class AtKeyboardAway {
public:
    // Unbinds the keyboard and waits for its event node to go; ok() tells
    // whether it went (the reason is in the report if not).
    explicit AtKeyboardAway(CaseReport &report);
    ~AtKeyboardAway();
    AtKeyboardAway(const AtKeyboardAway &) = delete;
    AtKeyboardAway &operator=(const AtKeyboardAway &) = delete;

    bool ok() const { return m_unbound; }

private:
    CaseReport &m_report;
    std::string m_serio;  // "serio0": the port the keyboard sits on
    bool m_unbound = false;
};
