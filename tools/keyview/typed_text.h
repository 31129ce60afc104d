#pragma once
// TypedText: the text typed so far, as an editor line would hold it.
//
// Key presses add their text; Backspace takes off the last character (a
// surrogate pair as one); Return and Enter end the line. Control characters
// are never added.

#include "vframeworkqueue.h"
#include "vstring.h"

class TypedText {
public:
    enum class Change { None, Edited, LineEnded };

    // Applies one key event; releases change nothing.
    Change apply(const VKeyEventRecord &record);

    // The line being typed.
    const VString &line() const { return m_line; }
    // The line ended by the last LineEnded change.
    const VString &endedLine() const { return m_endedLine; }

private:
    VString m_line;
    VString m_endedLine;
};
