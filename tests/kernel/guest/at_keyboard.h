#pragma once
// AtKeyboardAway: the machine's own "AT Translated Set 2 keyboard" unbound
// from its driver (atkbd) while the object lives, so that a case can start
// with no keyboard at all; bound again, and waited for, when it goes.

#include <string>

class CaseReport;

class AtKeyboardAway {
public:
    // Unbinds the keyboard and waits for its event node to go; throws
    // CaseCannotStart (session.h) once the report says why it did not go.
    explicit AtKeyboardAway(CaseReport &report);
    ~AtKeyboardAway();
    AtKeyboardAway(const AtKeyboardAway &) = delete;
    AtKeyboardAway &operator=(const AtKeyboardAway &) = delete;

private:
    CaseReport &m_report;
    std::string m_serio;  // "serio0": the port the keyboard sits on
};
