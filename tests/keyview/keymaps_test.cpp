// The shipped keymaps end to end: keyview --json with keymap=NAME on an
// emulated keyboard, the name found in the build tree's keymap directory.
// Each row types a key sequence and names the text the presses carry; every
// run ends with Ctrl+Alt+Backspace, which must still quit on that keymap.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "keyview_process.h"
#include "one_keyboard_fixture.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"

namespace {

constexpr unsigned Shift = 0x02000000, Control = 0x04000000;
constexpr unsigned ControlKey = 0x01000021, AltKey = 0x01000023;

// Keys pressed in order, then released in reverse: {KEY_A} taps a, {KEY_LEFTSHIFT, KEY_A} types A.
using Chord = std::vector<uint16_t>;

std::vector<Chord> taps(std::initializer_list<uint16_t> keys)
{
    std::vector<Chord> chords;
    for (uint16_t key : keys)
        chords.push_back({key});
    return chords;
}

std::vector<Chord> operator+(std::vector<Chord> a, const std::vector<Chord> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Chord shifted(uint16_t key) { return {KEY_LEFTSHIFT, key}; }
Chord altGr(uint16_t key) { return {KEY_RIGHTALT, key}; }

struct KeyFields {
    unsigned key;
    unsigned modifiers;
};

struct TypingCase {
    const char *name;
    const char *keymap;
    std::vector<Chord> chords;
    std::optional<std::string> typed;  // the text of every press, in order
    std::optional<KeyFields> lastPress;  // the key event of the last chord's last key
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const TypingCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::vector<TypingCase> Cases = {
    {"de_sentence_with_shift_and_umlauts", "de",
     std::vector<Chord>{shifted(KEY_G)}
         + taps({KEY_R, KEY_LEFTBRACE, KEY_MINUS, KEY_E, KEY_COMMA, KEY_SPACE})
         + std::vector<Chord>{shifted(KEY_APOSTROPHE)}
         + taps({KEY_R, KEY_G, KEY_E, KEY_R, KEY_SPACE, KEY_LEFTBRACE, KEY_B, KEY_E, KEY_R, KEY_SPACE})
         + std::vector<Chord>{shifted(KEY_SEMICOLON)} + taps({KEY_L}),
     "Grüße, Ärger über Öl", KeyFields{'L', 0}},
    {"de_altgr_q_is_at", "de", {altGr(KEY_Q)}, "@", KeyFields{'@', 0}},
    {"de_altgr_e_is_euro", "de", {altGr(KEY_E)}, "€", KeyFields{0x20ac, 0}},
    // The key left of Backspace is dead acute on de.
    {"de_dead_acute_then_e", "de", taps({KEY_EQUAL, KEY_E}), "é", std::nullopt},
    {"de_dead_circumflex_then_space", "de", taps({KEY_GRAVE, KEY_SPACE}), "^", std::nullopt},
    // A letter that Caps Lock capitalises reports Shift, as the shifted record it is.
    {"de_caps_lock_capitalises_umlauts", "de", taps({KEY_CAPSLOCK, KEY_APOSTROPHE, KEY_SEMICOLON, KEY_LEFTBRACE}),
     "ÄÖÜ", KeyFields{0xdc, Shift}},
    // Z sits on KEY_Y: the letter of the layout is the key code, with Control.
    {"de_ctrl_z_posts_z_with_control", "de", {{KEY_LEFTCTRL, KEY_Y}}, std::nullopt, KeyFields{'Z', Control}},
    {"fr_azerty_letters", "fr", taps({KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_A, KEY_SEMICOLON}), "azertyqm",
     KeyFields{'M', 0}},
    {"fr_accented_row_keys", "fr", taps({KEY_0, KEY_2, KEY_7, KEY_9}), "àéèç", std::nullopt},
    {"fr_shifted_row_gives_digits", "fr",
     {shifted(KEY_1), shifted(KEY_2), shifted(KEY_3), shifted(KEY_4), shifted(KEY_5), shifted(KEY_6),
      shifted(KEY_7), shifted(KEY_8), shifted(KEY_9), shifted(KEY_0)},
     "1234567890", KeyFields{'0', Shift}},
    {"fr_dead_circumflex_then_e", "fr", taps({KEY_LEFTBRACE, KEY_E}), "ê", std::nullopt},
    {"us_intl_dead_quote_then_e", "us-intl", taps({KEY_APOSTROPHE, KEY_E}), "é", std::nullopt},
};

// What keyview's JSON lines hold, read back just far enough for these checks.
std::optional<std::string> field(const std::string &line, const std::string &name)
{
    const std::string key = "\"" + name + "\":";
    const size_t start = line.find(key);
    if (start == std::string::npos)
        return std::nullopt;
    size_t at = start + key.size();
    std::string value;
    if (line[at] != '"') {
        while (at < line.size() && line[at] != ',' && line[at] != '}')
            value += line[at++];
        return value;
    }
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size())
            ++at;  // \" and \\ are all these rows can meet
        value += line[at];
    }
    return value;
}

struct Press {
    unsigned key;
    unsigned modifiers;
    std::string text;
};

std::vector<Press> pressesIn(const std::vector<std::string> &lines)
{
    std::vector<Press> presses;
    for (const std::string &line : lines)
        if (field(line, "event") == "key" && field(line, "type") == "6")
            presses.push_back({unsigned(std::stoul(*field(line, "key"))),
                               unsigned(std::stoul(*field(line, "modifiers"))), *field(line, "text")});
    return presses;
}

class KeyviewKeymaps : public KeyviewOnOneKeyboard<::testing::TestWithParam<TypingCase>> {
protected:
    void type(const Chord &chord)
    {
        for (uint16_t key : chord)
            keyboard.key(key, 1);
        for (auto key = chord.rbegin(); key != chord.rend(); ++key)
            keyboard.key(*key, 0);
    }
};

TEST_P(KeyviewKeymaps, TypesWhatTheLayoutTypes)
{
    const TypingCase &c = GetParam();
    KeyviewProcess keyview({"-plugin", std::string("evdevkeyboard:/dev/input/event0:keymap=") + c.keymap, "--json",
                            "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), R"({"event":"deviceCount","type":2,"count":1})") << keyview.standardError();

    for (const Chord &chord : c.chords)
        type(chord);
    keyboard.key(KEY_LEFTCTRL, 1);
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_BACKSPACE, 1);

    const std::vector<std::string> lines = keyview.readAllLines();
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
    // A keymap that fails to load leaves the built-in US layout and says so.
    EXPECT_EQ(keyview.standardError().find("keymap"), std::string::npos) << keyview.standardError();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), R"({"event":"quit"})") << "Ctrl+Alt+Backspace quits";

    std::vector<Press> presses = pressesIn(lines);
    ASSERT_GE(presses.size(), 2u);
    const Press zapAlt = presses.back();
    presses.pop_back();
    const Press zapControl = presses.back();
    presses.pop_back();
    EXPECT_EQ(zapControl.key, ControlKey);
    EXPECT_EQ(zapAlt.key, AltKey);
    EXPECT_EQ(zapAlt.modifiers, Control);

    if (c.typed) {
        std::string typed;
        for (const Press &press : presses)
            typed += press.text;
        EXPECT_EQ(typed, *c.typed);
    }
    if (c.lastPress) {
        ASSERT_FALSE(presses.empty());
        EXPECT_EQ(presses.back().key, c.lastPress->key) << std::hex << presses.back().key;
        EXPECT_EQ(presses.back().modifiers, c.lastPress->modifiers) << std::hex << presses.back().modifiers;
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedKeymaps, KeyviewKeymaps, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TypingCase> &info) { return std::string(info.param.name); });

} // namespace
