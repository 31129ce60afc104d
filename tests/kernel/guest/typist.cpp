/*
 * Works out, without touching a device, which key records produce a text and which lines keyview
 * should print for them. The Caps Lock state is carried from call to call, so strokes must be
 * played in the order they were made.
 */
#include "typist.h"

#include <linux/input-event-codes.h>

#include <cctype>
#include <string>

#include "expected_lines.h"
#include "us_layout.h"

using namespace ExpectedLine;

std::vector<Stroke> Typist::type(std::string_view text)
{
    std::vector<Stroke> strokes;
    for (char character : text) {
        auto usKey = usKeyFor(character);
        // A character with no US key yields no stroke, so the result can be shorter than the text.
        if (!usKey)
            continue;
        Stroke stroke;
        // Caps Lock inverts Shift for letters. With the lock on, "A" is typed with Shift held but
        // produces "a" and no Shift flag; "!" keeps its Shift.
        bool lookupShift = usKey->shift != (m_capsLock && usKey->letter);
        std::string produced(1, usCharacterOf(usKey->code, lookupShift));
        uint32_t key = uint32_t(std::toupper(static_cast<unsigned char>(produced[0])));
        uint32_t flags = lookupShift ? FrameworkModifier::Shift : FrameworkModifier::None;
        // What is physically held, which feeds the modifiers lines, can differ from flags, which
        // goes into the key lines.
        uint32_t held = usKey->shift ? FrameworkModifier::Shift : FrameworkModifier::None;

        if (usKey->shift) {
            stroke.keyRecords.emplace_back(KEY_LEFTSHIFT, 1);
            stroke.expected.push_back(modifiers(FrameworkModifier::Shift));
            // The modifiers line already shows Shift, while the key line carries the state before
            // the press. The release below mirrors this: None in the modifiers line, Shift in the
            // key line.
            stroke.expected.push_back(ExpectedLine::key(KeyPress, KEY_LEFTSHIFT, FrameworkKey::Shift,
                                                        FrameworkModifier::None, ""));
        }
        stroke.keyRecords.emplace_back(usKey->code, 1);
        stroke.keyRecords.emplace_back(usKey->code, 0);
        stroke.expected.push_back(modifiers(held));
        stroke.expected.push_back(ExpectedLine::key(KeyPress, usKey->code, key, flags, produced));
        stroke.expected.push_back(modifiers(held));
        stroke.expected.push_back(ExpectedLine::key(KeyRelease, usKey->code, key, flags, produced));
        if (usKey->shift) {
            stroke.keyRecords.emplace_back(KEY_LEFTSHIFT, 0);
            stroke.expected.push_back(modifiers(FrameworkModifier::None));
            stroke.expected.push_back(ExpectedLine::key(KeyRelease, KEY_LEFTSHIFT, FrameworkKey::Shift,
                                                        FrameworkModifier::Shift, ""));
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

Stroke Typist::capsLock()
{
    // Affects the strokes made by later type() calls; those already made keep their expectations.
    m_capsLock = !m_capsLock;
    return plainKey(KEY_CAPSLOCK, FrameworkKey::CapsLock, FrameworkModifier::None, "");
}

Stroke Typist::plainKey(int code, uint32_t key, uint32_t modifiers, std::string_view text)
{
    Stroke stroke;
    stroke.keyRecords = {{code, 1}, {code, 0}};
    // The qualifier is needed because the parameter named modifiers hides the function.
    stroke.expected = {ExpectedLine::modifiers(FrameworkModifier::None),
                       ExpectedLine::key(KeyPress, code, key, modifiers, text),
                       ExpectedLine::modifiers(FrameworkModifier::None),
                       ExpectedLine::key(KeyRelease, code, key, modifiers, text)};
    return stroke;
}
