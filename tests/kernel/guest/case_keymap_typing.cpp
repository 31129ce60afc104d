// Typing German on a real uinput keyboard with the shipped keymap=de: the
// umlauts and ß on their own keys, Shift, AltGr, a dead key, and Z where the
// layout puts it.

#include <linux/input.h>

#include <string>
#include <vector>

#include "case_context.h"
#include "case_report.h"
#include "expected_lines.h"
#include "device_description.h"
#include "session.h"
#include "uinput_device.h"

namespace {

// Keys pressed in order, then released in reverse.
using Chord = std::vector<int>;

// Left of Backspace on de; it posts no key event of its own.
constexpr int DeadAcute = KEY_EQUAL;

// "Grüße, Ärger über Öl @€ é" on a German keyboard: z and y swapped, the
// umlauts right of P and L, ß right of 0, AltGr+Q and AltGr+E, and the dead
// acute left of Backspace.
const std::vector<Chord> GermanChords = {
    {KEY_LEFTSHIFT, KEY_G}, {KEY_R}, {KEY_LEFTBRACE}, {KEY_MINUS}, {KEY_E}, {KEY_COMMA}, {KEY_SPACE},
    {KEY_LEFTSHIFT, KEY_APOSTROPHE}, {KEY_R}, {KEY_G}, {KEY_E}, {KEY_R}, {KEY_SPACE},
    {KEY_LEFTBRACE}, {KEY_B}, {KEY_E}, {KEY_R}, {KEY_SPACE},
    {KEY_LEFTSHIFT, KEY_SEMICOLON}, {KEY_L}, {KEY_SPACE},
    {KEY_RIGHTALT, KEY_Q}, {KEY_RIGHTALT, KEY_E}, {KEY_SPACE},
    {DeadAcute}, {KEY_E}, {KEY_SPACE},
    {KEY_Y},
};
const std::string GermanText = "Grüße, Ärger über Öl @€ é z";

std::vector<JsonLine> presses(const std::vector<JsonLine> &lines)
{
    std::vector<JsonLine> found;
    for (const JsonLine &line : lines)
        if (line.isEvent("key") && line.number("type") == ExpectedLine::KeyPress)
            found.push_back(line);
    return found;
}

// The text member without its quotes (escapes are resolved already).
std::string textOf(const JsonLine &line)
{
    const std::string quoted = line.value("text");
    return quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
}

} // namespace

void runGermanKeymapCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto [keyboard, node, keyview] =
        startOnKeyboard(context, DeviceDescription::keyboard("vesk german keyboard"), {"keymap=de"});

    size_t pressed = 0;
    for (const Chord &chord : GermanChords) {
        for (int code : chord)
            keyboard->key(code, 1);
        for (auto code = chord.rbegin(); code != chord.rend(); ++code)
            keyboard->key(*code, 0);
        // Every press but a dead key's is posted, modifiers too; waiting
        // keeps the node's buffer from overflowing.
        pressed += chord.size() - (chord.back() == DeadAcute ? 1 : 0);
        const bool posted = keyview->waitFor(
            [&](const std::vector<JsonLine> &lines) { return presses(lines).size() >= pressed; }, AnswerTimeout);
        if (!report.expect(posted, "keyview posts every press: " + std::to_string(presses(keyview->lines()).size())
                                       + " of " + std::to_string(pressed) + ", last line "
                                       + (keyview->lines().empty() ? "none" : keyview->lines().back().toString())))
            return;
    }
    std::string typed;
    for (const JsonLine &press : presses(keyview->lines()))
        typed += textOf(press);
    report.expect(typed == GermanText, "keymap=de types \"" + GermanText + "\", not \"" + typed + "\"");

    // Ctrl+Z where the German Z is: the key code Z with Control.
    keyboard->key(KEY_LEFTCTRL, 1);
    keyboard->key(KEY_Y, 1);
    const bool posted = keyview->waitFor(
        [&](const std::vector<JsonLine> &lines) { return presses(lines).size() >= pressed + 2; }, AnswerTimeout);
    if (report.expect(posted, "Ctrl+Z is posted")) {
        const JsonLine z = presses(keyview->lines()).back();
        report.expect(z.number("key") == 'Z' && z.number("modifiers") == FrameworkModifier::Control,
                      "Ctrl+Z posts Z with Control, not " + z.toString());
    }
    keyboard->key(KEY_Y, 0);
    keyboard->key(KEY_LEFTCTRL, 0);
    terminateCleanly(report, *keyview);
}
