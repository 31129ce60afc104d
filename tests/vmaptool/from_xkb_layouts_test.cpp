// What converted de and fr layouts type, as table rows: keys under Shift,
// AltGr and Caps Lock, Control letters, dead keys and their compose records.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "from_xkb.h"
#include "recording_receiver.h"
#include "vframeworkqueue.h"
#include "vkeytranslator.h"
#include "vnamespace.h"

namespace {

using namespace VKeymap;
using Lock = VKeyState::Lock;

struct Typing {
    const char *layout;  // the layout, then :variant where there is one
    uint16_t keycode;
    uint8_t modifiers;
    VKeyState::Locks locks;
    char16_t text;  // NoCharacter: none
    uint32_t key;   // with its modifier flags
};

constexpr uint32_t Ctrl = Vt::ControlModifier;
constexpr VKeyState::Locks Caps = {Lock::Caps};
constexpr VKeyState::Locks Num = {Lock::Num};
constexpr uint8_t ShiftAltGr = ModShiftBit | ModAltGrBit;

const Typing typings[] = {
    {"de", KEY_Y, 0, {}, u'z', 'Z'},
    {"de", KEY_Y, ModShiftBit, {}, u'Z', 'Z' | Vt::ShiftModifier},
    {"de", KEY_Y, ModControlBit, {}, u'z', 'Z' | Ctrl},
    {"de", KEY_Q, ModAltGrBit, {}, u'@', '@'},
    {"de", KEY_E, ModAltGrBit, {}, u'€', u'€'},
    {"de", KEY_SEMICOLON, 0, {}, u'ö', u'Ö'},
    {"de", KEY_SEMICOLON, 0, Caps, u'Ö', u'Ö' | Vt::ShiftModifier},
    {"de", KEY_SEMICOLON, ModShiftBit, Caps, u'ö', u'Ö'},
    {"de", KEY_APOSTROPHE, 0, Caps, u'Ä', u'Ä' | Vt::ShiftModifier},
    {"de", KEY_Q, ModAltGrBit, Caps, u'@', '@'},  // Caps Lock leaves de's AltGr levels alone
    {"de", KEY_LEFTBRACE, 0, {}, u'ü', u'Ü'},
    {"de", KEY_MINUS, 0, {}, u'ß', u'ß'},
    {"de", KEY_RIGHTALT, 0, {}, NoCharacter, Vt::Key_AltGr},
    {"de", KEY_F1, ModShiftBit, {}, NoCharacter, (Vt::Key_F1 + 12) | Vt::ShiftModifier},
    {"fr", KEY_Q, 0, {}, u'a', 'A'},
    {"fr", KEY_A, 0, {}, u'q', 'Q'},
    {"fr", KEY_1, 0, {}, u'&', '&'},
    {"fr", KEY_1, ModShiftBit, {}, u'1', '1' | Vt::ShiftModifier},
    {"fr", KEY_2, 0, {}, u'é', u'É'},
    {"fr", KEY_7, 0, {}, u'è', u'È'},
    {"fr", KEY_9, 0, {}, u'ç', u'Ç'},
    {"fr", KEY_0, 0, {}, u'à', u'À'},
    {"fr", KEY_2, 0, Caps, u'é', u'É'},  // Caps Lock would type É: the plain record answers Caps Lock too
    // Where Caps Lock types the Shift+AltGr capital on both AltGr levels, or a
    // capital on no level of the key, records in their order type it.
    {"ie", KEY_APOSTROPHE, ModAltGrBit, Caps, u'Æ', u'Æ'},
    {"ie", KEY_APOSTROPHE, ModShiftBit | ModAltGrBit, Caps, u'Æ', u'Æ' | Vt::ShiftModifier},
    {"ie", KEY_APOSTROPHE, ModAltGrBit, {}, u'æ', u'Æ'},
    {"ie", KEY_APOSTROPHE, ModShiftBit | ModAltGrBit, {}, u'Æ', u'Æ' | Vt::ShiftModifier},
    {"gr", KEY_W, ModShiftBit | ModAltGrBit, Caps, u'Ϛ', u'Ϛ' | Vt::ShiftModifier},
    {"de", KEY_W, ModAltGrBit, Caps, u'S', 'S'},  // ſ
    {"de", KEY_W, ModAltGrBit, {}, u'ſ', 'S'},
    {"ch", KEY_4, ModShiftBit, Caps, u'Ç', u'Ç'},  // ç
    // The keypad minus of no: − with Shift and with AltGr.
    {"no", KEY_KPMINUS, 0, {}, u'-', '-' | Vt::KeypadModifier},
    {"no", KEY_KPMINUS, ModShiftBit, {}, u'−', u'−' | Vt::ShiftModifier},
    {"no", KEY_KPMINUS, ModAltGrBit, {}, u'−', u'−'},
    {"fr", KEY_Q, ModControlBit, {}, u'a', 'A' | Ctrl},
    {"pl", KEY_A, ModAltGrBit, Caps, u'Ą', u'Ą' | Vt::ShiftModifier},  // pl's AltGr letters follow Caps Lock
    {"ru", KEY_C, 0, {}, u'с', u'С'},
    {"ru", KEY_C, ModControlBit, {}, u'с', 'C' | Ctrl},  // Control posts the Latin letter of the position
    // Shift+AltGr on a keypad digit of two levels navigates as Shift does, with Num Lock on too.
    {"de", KEY_KP7, ShiftAltGr, Num, NoCharacter, uint32_t(Vt::Key_Home) | Vt::KeypadModifier | Vt::ShiftModifier},
    {"de", KEY_KP7, ModAltGrBit, Num, u'7', '7' | Vt::KeypadModifier},
    // bépo's decimal point: . with Num Lock on, Delete with it off.
    {"fr:bepo", KEY_KPDOT, 0, Num, u'.', '.' | Vt::KeypadModifier},
    {"fr:bepo", KEY_KPDOT, 0, {}, NoCharacter, uint32_t(Vt::Key_Delete) | Vt::KeypadModifier},
    // Neo's main block, whose fifth level Num Lock locks in XKB, types its first levels.
    {"de:neo", KEY_Q, 0, {}, u'x', 'X'},
    {"de:neo", KEY_Q, ModControlBit, {}, u'x', 'X' | Ctrl},
    {"de:neo", KEY_Q, ModControlBit, Num, u'x', 'X' | Ctrl},
    // A script without letter case: shortcuts post the Latin letter of the position.
    {"il", KEY_A, ModShiftBit | ModControlBit, {}, u'ש', 'A' | Ctrl},
    {"th", KEY_F, ModControlBit, {}, u'ด', 'F' | Ctrl},
    // Control on a dead key is a shortcut, and Shift with Control posts the Shift level.
    {"fr:bepo", KEY_Y, ModControlBit, {}, NoCharacter, Vt::Key_Dead_Circumflex | Ctrl},
    {"us", KEY_1, ModShiftBit | ModControlBit, {}, u'!', '!' | Vt::ShiftModifier | Ctrl},
};

class FromXkbLayouts : public ::testing::Test {
protected:
    FromXkbLayouts() { VFrameworkQueue::discard(); }
    ~FromXkbLayouts() override { VFrameworkQueue::discard(); }

    const ConvertedKeymap &converted(const std::string &layout)
    {
        auto found = m_converted.find(layout);
        if (found == m_converted.end()) {
            const size_t colon = layout.find(':');
            std::optional<ConvertedKeymap> tables =
                convertXkbLayout({.layout = layout.substr(0, colon),
                                  .variant = colon == std::string::npos ? std::string() : layout.substr(colon + 1)});
            EXPECT_TRUE(tables) << layout;
            found = m_converted.emplace(layout, tables.value_or(ConvertedKeymap{})).first;
        }
        return found->second;
    }

    void useLayout(const std::string &layout)
    {
        const ConvertedKeymap &tables = converted(layout);
        translator.setTables(tables.keymap.data(), int32_t(tables.keymap.size()), tables.composeTable.data(),
                             int32_t(tables.composeTable.size()));
    }

    // The key events a sequence of presses (each released at once) posts.
    std::vector<VKeyEventRecord> press(std::initializer_list<uint16_t> keycodes)
    {
        receiver.clear();
        for (const uint16_t keycode : keycodes) {
            translator.translateKey(keycode, true, false);
            translator.translateKey(keycode, false, false);
        }
        RecordingReceiver::flush();
        std::vector<VKeyEventRecord> presses;
        for (const VKeyEventRecord &event : receiver.keyEvents()) {
            if (event.type == VEventType::KeyPress)
                presses.push_back(event);
        }
        return presses;
    }

    std::map<std::string, ConvertedKeymap> m_converted;
    RecordingReceiver receiver;
    VKeyTranslator translator;
};

TEST_F(FromXkbLayouts, KeysTypeWhatTheLayoutTypes)
{
    for (const Typing &row : typings) {
        SCOPED_TRACE(std::string(row.layout) + " key " + std::to_string(row.keycode) + " modifiers " +
                     std::to_string(row.modifiers) + (row.locks[Lock::Caps] ? " Caps Lock" : "") +
                     (row.locks[Lock::Num] ? " Num Lock" : ""));
        useLayout(row.layout);
        translator.keyState = VKeyState{.modifierState = row.modifiers, .locks = row.locks};
        const std::vector<VKeyEventRecord> events = press({row.keycode});
        ASSERT_EQ(events.size(), 1u);
        const VString expected = row.text == NoCharacter ? VString() : VString::fromChar(row.text);
        EXPECT_TRUE(events[0].text == expected) << "text U+" << std::hex
                                                << (events[0].text.isEmpty() ? 0xffff : int(events[0].text.at(0)));
        EXPECT_EQ(uint32_t(events[0].key) | events[0].modifiers, row.key) << std::hex << events[0].key << " "
                                                                          << events[0].modifiers;
    }
}

struct DeadKeyTyping {
    const char *layout;
    std::vector<uint16_t> keys;  // pressed and released in turn
    char16_t text;               // what the last key types
    uint8_t held = 0;            // the modifiers held for the first key
    uint8_t heldLast = 0;        // the modifiers held for the others
};

TEST_F(FromXkbLayouts, DeadKeysComposeWithTheLayoutsKeys)
{
    const DeadKeyTyping typings[] = {
        {"de", {KEY_EQUAL, KEY_E}, u'é'},         // dead acute, e
        {"de", {KEY_GRAVE, KEY_SPACE}, u'^'},     // dead circumflex, space
        {"de", {KEY_GRAVE, KEY_GRAVE}, u'^'},     // pressed twice: its own character
        {"de", {KEY_EQUAL, KEY_SPACE}, u'\''},    // acute with space is the apostrophe
        {"fr", {KEY_LEFTBRACE, KEY_E}, u'ê'},     // dead circumflex, e
        {"fr", {KEY_LEFTBRACE, KEY_X}, u'^'},     // nothing composes: the dead key's character stands
        // Dead keys without a character of their own compose through their combining mark.
        {"de", {KEY_102ND, KEY_R}, u'ṟ', ShiftAltGr},          // dead below macron, r
        {"de:nodeadkeys", {KEY_102ND, KEY_T}, u'ṯ', ShiftAltGr},
        {"gr", {KEY_SEMICOLON, KEY_E}, u'ἐ', ShiftAltGr},      // dead psili, ε
        {"de", {KEY_102ND, KEY_Q}, u'\u0331', ShiftAltGr},     // nothing composes: the mark stands
        // Control on bépo's dead circumflex is a shortcut: the next shortcut is one too.
        {"fr:bepo", {KEY_Y, KEY_Q}, u'b', ModControlBit, ModControlBit},
    };
    for (const DeadKeyTyping &row : typings) {
        SCOPED_TRACE(std::string(row.layout) + " last key " + std::to_string(row.keys.back()));
        useLayout(row.layout);
        translator.keyState = VKeyState{.composeEnabled = true};
        std::vector<VKeyEventRecord> events;
        for (size_t i = 0; i < row.keys.size(); ++i) {
            translator.keyState.modifierState = i == 0 ? row.held : row.heldLast;
            events = press({row.keys[i]});
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(events[0].text == VString::fromChar(row.text))
            << "text U+" << std::hex << (events[0].text.isEmpty() ? 0xffff : int(events[0].text.at(0)));
    }
}

TEST_F(FromXkbLayouts, DeadKeysAndComposeKeyComeWithTheirComposeRecords)
{
    const ConvertedKeymap &de = converted("de");
    EXPECT_GT(de.composeTable.size(), 200u);
    const auto hasDeadKey = [](const ConvertedKeymap &tables, uint32_t key) {
        return std::any_of(tables.keymap.begin(), tables.keymap.end(),
                           [&](const KeymapEntry &r) { return (r.flags & DeadKey) && r.key == key; });
    };
    EXPECT_TRUE(hasDeadKey(de, Vt::Key_Dead_Acute));
    EXPECT_TRUE(hasDeadKey(de, Vt::Key_Dead_Circumflex));
    EXPECT_FALSE(hasDeadKey(converted("us"), Vt::Key_Dead_Acute));

    // compose:ralt puts the compose key on Right Alt, with the sequences it starts.
    const std::optional<ConvertedKeymap> withCompose = convertXkbLayout({.layout = "us", .options = "compose:ralt"});
    ASSERT_TRUE(withCompose);
    const auto composeKey = std::find_if(withCompose->keymap.begin(), withCompose->keymap.end(),
                                         [](const KeymapEntry &r) { return r.keycode == KEY_RIGHTALT; });
    ASSERT_NE(composeKey, withCompose->keymap.end());
    EXPECT_EQ(composeKey->key, uint32_t(Vt::Key_Multi_key));
    const ComposeEntry oe{u'o', u'e', u'œ'};
    EXPECT_NE(std::find(withCompose->composeTable.begin(), withCompose->composeTable.end(), oe),
              withCompose->composeTable.end());
}

TEST_F(FromXkbLayouts, WhatTheFormatCannotExpressIsCounted)
{
    // de: Caps Lock+ß types ẞ (its fifth level), and Caps Lock+Shift types '?'.
    const std::string summary = conversionSummary(converted("de"));
    EXPECT_NE(summary.find("Caps Lock leaving the plain level both alone and with Shift"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("levels above the fourth"), std::string::npos) << summary;
    EXPECT_NE(summary.find("chained dead keys"), std::string::npos) << summary;
    EXPECT_EQ(conversionSummary(converted("us")).find("not expressible"), std::string::npos);
}

TEST(FromXkb, UnknownLayoutFails)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(convertXkbLayout({.layout = "no-such-layout"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot compile layout 'no-such-layout'"),
              std::string::npos);
}

} // namespace
