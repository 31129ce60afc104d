/*
 * Edits a line of text by key presses and sets it aside when Return or Enter ends it.
 */
#include "typed_text.h"

#include <string>

#include "vnamespace.h"

TypedText::Change TypedText::apply(const VKeyEventRecord &record)
{
    if (record.type != VEventType::KeyPress)
        return Change::None;
    const auto key = static_cast<uint32_t>(record.key);
    if (key == Vt::Key_Return || key == Vt::Key_Enter) {
        m_endedLine = m_line;
        m_line.clear();
        return Change::LineEnded;
    }
    if (key == Vt::Key_Backspace) {
        std::u16string units = m_line.utf16();
        if (units.empty())
            return Change::None;
        const char16_t last = units.back();
        units.pop_back();
        // U+1F600 is stored as D83D DE00, and both units go at once; half a pair left behind would
        // be invalid text.
        if (VString::isLowSurrogate(last) && !units.empty() && VString::isHighSurrogate(units.back()))
            units.pop_back();
        m_line = VString(std::move(units));
        return Change::Edited;
    }
    bool added = false;
    for (const char16_t unit : record.text.utf16()) {
        // Units are judged one by one, so a tab is dropped while the letters beside it are added.
        if (unit < 0x20 || unit == 0x7f)
            continue;
        m_line += unit;
        added = true;
    }
    return added ? Change::Edited : Change::None;
}
