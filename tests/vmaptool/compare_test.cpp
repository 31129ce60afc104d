// vmaptool compare against libxkbcommon's layouts: the built-in US tables
// differ from XKB's us only where they are known to, and a broken copy
// reports exactly what was broken.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compare.h"
#include "from_xkb.h"
#include "vnamespace.h"

using Group = KeymapDifference::Group;
using VKeymap::KeymapEntry;

namespace {

using Failure = std::pair<Group, std::string>;  // the group and where

// Where the built-in US tables type otherwise than XKB's us (rules evdev,
// model pc105), by design: Shift on the keypad with Num Lock on types the
// digit (XKB navigates), with AltGr, Control or Alt too; Shift with Control
// or Alt types the plain level of the digit and punctuation keys, and so does
// Shift+AltGr where the tables have no record for it (XKB's us has no third
// level: it types the Shift level); the 102nd key has no Shift+AltGr record
// (XKB: ¦), SysRq posts Control+\, the right Alt is AltGr, and two media keys
// have other framework codes than XKB's keysyms (Cancel, Play, Pause).
std::set<Failure> builtinUsDifferences()
{
    std::set<Failure> expected;
    const auto typesOtherwise = [&](const std::string &where) {
        expected.insert({Group::Characters, where});
        expected.insert({Group::KeyCodes, where});
    };
    const auto shortcutsWithShift = [&](const std::string &key) {
        for (const char *modifiers : {" Shift+Control", " Shift+Alt", " Shift+Control+Alt"})
            expected.insert({Group::KeyCodes, key + modifiers});
    };
    for (const char *key : {"KEY_KP7", "KEY_KP8", "KEY_KP9", "KEY_KP4", "KEY_KP5", "KEY_KP6", "KEY_KP1", "KEY_KP2",
                            "KEY_KP3", "KEY_KP0", "KEY_KPDOT"}) {
        typesOtherwise(std::string(key) + " Shift");
        typesOtherwise(std::string(key) + " Shift+AltGr");
        shortcutsWithShift(key);
    }
    for (const char *key : {"KEY_1", "KEY_2", "KEY_3", "KEY_4", "KEY_5", "KEY_6", "KEY_7", "KEY_8", "KEY_9", "KEY_0",
                            "KEY_MINUS", "KEY_EQUAL", "KEY_LEFTBRACE", "KEY_RIGHTBRACE", "KEY_SEMICOLON",
                            "KEY_APOSTROPHE", "KEY_GRAVE", "KEY_BACKSLASH", "KEY_COMMA", "KEY_DOT", "KEY_SLASH",
                            "KEY_102ND"}) {
        shortcutsWithShift(key);
        // The tables' own Shift+AltGr dead keys are additions.
        if (std::string(key) != "KEY_APOSTROPHE" && std::string(key) != "KEY_GRAVE")
            typesOtherwise(std::string(key) + " Shift+AltGr");
    }
    expected.erase({Group::KeyCodes, "KEY_MINUS Shift+Control"});  // the tables' own record: _
    for (const char *where : {"KEY_SYSRQ", "KEY_SYSRQ Shift", "KEY_SYSRQ AltGr", "KEY_SYSRQ Shift+AltGr"})
        typesOtherwise(where);
    expected.insert({Group::KeyCodes, "KEY_RIGHTALT"});
    for (const char *modifiers : {"", " Shift", " AltGr", " Shift+AltGr", " Control", " Alt", " Control+Alt",
                                  " Shift+Control", " Shift+Alt", " Shift+Control+Alt"})
        expected.insert({Group::KeyCodes, std::string("KEY_STOP") + modifiers});
    // With Shift and Control or Alt, XKB's Pause keysym has no framework key: an addition.
    for (const char *modifiers : {"", " Shift", " AltGr", " Shift+AltGr", " Control", " Alt", " Control+Alt"})
        expected.insert({Group::KeyCodes, std::string("KEY_PLAYPAUSE") + modifiers});
    return expected;
}

std::set<Failure> failuresOf(const std::vector<KeymapDifference> &differences)
{
    std::set<Failure> failures;
    for (const KeymapDifference &difference : differences) {
        if (difference.isFailure())
            failures.insert({difference.group, difference.where});
    }
    return failures;
}

const char *groupName(Group group)
{
    static constexpr const char *names[] = {"characters", "key codes", "dead keys", "Caps Lock", "group switches",
                                            "limit", "addition", "left out"};
    return names[size_t(group)];
}

// The failures found beyond the expected ones, and the expected ones not found, one a line.
std::string unexpected(const std::set<Failure> &found, const std::set<Failure> &expected)
{
    std::string text;
    for (const Failure &f : found)
        if (!expected.contains(f))
            text += std::string("found ") + groupName(f.first) + ": " + f.second + "\n";
    for (const Failure &f : expected)
        if (!found.contains(f))
            text += std::string("missing ") + groupName(f.first) + ": " + f.second + "\n";
    return text;
}

std::vector<KeymapDifference> compareBuiltinCompose(const std::vector<KeymapEntry> &keymap, XkbLayout &layout)
{
    return compareWithLayout({keymap.data(), int32_t(keymap.size()), VKeymap::builtinComposeTable,
                              VKeymap::BuiltinComposeTableSize},
                             layout);
}

std::vector<KeymapDifference> compareWithTables(const std::vector<KeymapEntry> &keymap,
                                                      const std::vector<VKeymap::ComposeEntry> &composeTable,
                                                      XkbLayout &layout)
{
    return compareWithLayout(
        {keymap.data(), int32_t(keymap.size()), composeTable.data(), int32_t(composeTable.size())}, layout);
}

std::vector<KeymapEntry> builtinKeymap()
{
    return {std::begin(VKeymap::builtinKeymap), std::end(VKeymap::builtinKeymap)};
}

KeymapEntry &recordOf(std::vector<KeymapEntry> &keymap, uint16_t keycode, uint8_t modifiers)
{
    return *std::find_if(keymap.begin(), keymap.end(),
                         [&](const KeymapEntry &e) { return e.keycode == keycode && e.modifiers == modifiers; });
}

class CompareTest : public ::testing::Test {
protected:
    static std::unique_ptr<XkbLayout> compile(const char *layout)
    {
        std::unique_ptr<XkbLayout> compiled = XkbLayout::compile({.layout = layout});
        EXPECT_TRUE(compiled) << layout;
        return compiled;
    }
};

} // namespace

TEST_F(CompareTest, BuiltinUsDiffersFromXkbUsOnlyWhereKnown)
{
    const auto us = compile("us");
    ASSERT_TRUE(us);
    const std::vector<KeymapDifference> differences = compareBuiltinCompose(builtinKeymap(), *us);
    EXPECT_EQ(unexpected(failuresOf(differences), builtinUsDifferences()), "");
    // Its AltGr extras (dead keys, brackets) are on keys whose XKB type ignores AltGr.
    EXPECT_TRUE(std::any_of(differences.begin(), differences.end(), [](const KeymapDifference &d) {
        return d.group == Group::Addition && d.where == "KEY_6 AltGr";
    }));
}

TEST_F(CompareTest, ABrokenLetterIsReportedAndNothingElse)
{
    const auto us = compile("us");
    ASSERT_TRUE(us);
    std::vector<KeymapEntry> broken = builtinKeymap();
    KeymapEntry &plainA = recordOf(broken, KEY_A, 0);
    plainA.unicode = 'q';
    plainA.key = 'Q';

    std::set<Failure> expected = builtinUsDifferences();
    expected.insert({Group::Characters, "KEY_A"});
    expected.insert({Group::KeyCodes, "KEY_A"});
    // Caps Lock inverts Shift on a letter: Caps+Shift finds the plain record too.
    expected.insert({Group::CapsLock, "KEY_A Shift+Caps Lock"});
    const std::vector<KeymapDifference> differences = compareBuiltinCompose(broken, *us);
    EXPECT_EQ(unexpected(failuresOf(differences), expected), "");
    const auto a = std::find_if(differences.begin(), differences.end(), [](const KeymapDifference &d) {
        return d.group == Group::Characters && d.where == "KEY_A";
    });
    ASSERT_NE(a, differences.end());
    EXPECT_EQ(a->ours, "'q'");
    EXPECT_EQ(a->layout, "'a'");
}

TEST_F(CompareTest, DeadKeySequencesFollowTheComposeTable)
{
    // de's key right of ß is dead acute; with the built-in compose table it makes é but not ć.
    const auto de = compile("de");
    ASSERT_TRUE(de);
    std::vector<KeymapEntry> keymap = builtinKeymap();
    KeymapEntry &equal = recordOf(keymap, KEY_EQUAL, 0);
    equal = {KEY_EQUAL, '\'', Vt::Key_Dead_Acute, 0, VKeymap::DeadKey, 0};

    std::set<std::string> deadFailures;
    for (const KeymapDifference &d : compareBuiltinCompose(keymap, *de)) {
        if (d.group == Group::DeadKeys && d.where.starts_with("KEY_EQUAL (dead_acute) then "))
            deadFailures.insert(d.where.substr(28));
    }
    EXPECT_FALSE(deadFailures.contains("KEY_E"));
    EXPECT_FALSE(deadFailures.contains("KEY_A Shift"));
    EXPECT_TRUE(deadFailures.contains("KEY_C"));  // XKB composes ć
}

// A converted layout with one key's records replaced by what an older
// converter wrote, and the failures compare must find in it.
struct BrokenKey {
    const char *layout;
    const char *variant;
    uint16_t keycode;
    std::vector<KeymapEntry> records;
    std::set<Failure> failures;
};

// The failures of a key without records of its own for Shift with Control,
// Alt and both: the plain record's key code is posted there.
std::set<Failure> withoutShiftedShortcuts(const std::string &key)
{
    return {{Group::KeyCodes, key + " Shift+Control"},
            {Group::KeyCodes, key + " Shift+Alt"},
            {Group::KeyCodes, key + " Shift+Control+Alt"}};
}

std::set<Failure> joined(std::set<Failure> a, const std::set<Failure> &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(CompareTest, ADifferenceRecordsCouldAvoidIsAFailure)
{
    using namespace VKeymap;
    constexpr uint32_t Keypad = Vt::KeypadModifier;
    constexpr uint32_t KeypadShift = Vt::KeypadModifier | Vt::ShiftModifier;
    constexpr uint8_t ShiftAltGr = ModShiftBit | ModAltGrBit;
    constexpr uint8_t ControlAndAltBits = ModControlBit | ModAltBit;
    const KeymapEntry shiftedShortcutsOfAt[] = {{KEY_APOSTROPHE, '@', '@', ModShiftBit | ModControlBit, 0, 0},
                                                {KEY_APOSTROPHE, '@', '@', ModShiftBit | ModAltBit, 0, 0},
                                                {KEY_APOSTROPHE, '@', '@', ModShiftBit | ControlAndAltBits, 0, 0}};
    const BrokenKey rows[] = {
        // Caps Lock as a swap of ie's æ Æ: XKB types Æ on both.
        {"ie", "", KEY_APOSTROPHE,
         {{KEY_APOSTROPHE, '\'', '\'', 0, 0, 0}, {KEY_APOSTROPHE, '@', '@', ModShiftBit, 0, 0},
          {KEY_APOSTROPHE, u'æ', u'Æ', ModAltGrBit, Letter, 0},
          {KEY_APOSTROPHE, u'Æ', u'Æ', ShiftAltGr, Letter, 0}, shiftedShortcutsOfAt[0], shiftedShortcutsOfAt[1],
          shiftedShortcutsOfAt[2]},
         {{Group::CapsLock, "KEY_APOSTROPHE Shift+AltGr+Caps Lock"}}},
        // Control with Shift posts the Shift level's key code (ie: @), not the plain one's.
        {"ie", "", KEY_APOSTROPHE,
         {{KEY_APOSTROPHE, '\'', '\'', 0, 0, 0}, {KEY_APOSTROPHE, '@', '@', ModShiftBit, 0, 0},
          {KEY_APOSTROPHE, u'Æ', u'Æ', ShiftAltGr, 0, 0}, {KEY_APOSTROPHE, u'æ', u'Æ', ModAltGrBit, Letter, 0},
          {KEY_APOSTROPHE, u'Æ', u'Æ', ModAltGrBit, 0, 0}},
         withoutShiftedShortcuts("KEY_APOSTROPHE")},
        // no's keypad minus without its levels (−, −, nothing): Shift chooses a
        // level though the key's type leaves it unconsumed.
        {"no", "", KEY_KPMINUS,
         {{KEY_KPMINUS, '-', '-' | Keypad, 0, 0, 0}},
         {{Group::Characters, "KEY_KPMINUS Shift"}, {Group::KeyCodes, "KEY_KPMINUS Shift"},
          {Group::Characters, "KEY_KPMINUS AltGr"}, {Group::KeyCodes, "KEY_KPMINUS AltGr"},
          {Group::Characters, "KEY_KPMINUS Shift+AltGr"}, {Group::KeyCodes, "KEY_KPMINUS Shift+AltGr"}}},
        // A keypad digit of two levels without its Shift+AltGr record: with Num
        // Lock on the plain record types 7 there, where XKB's type ignores
        // AltGr and navigates as with Shift.
        {"de", "", KEY_KP7,
         {{KEY_KP7, '7', '7' | Keypad, 0, 0, 0}, {KEY_KP7, NoCharacter, Vt::Key_Home | KeypadShift, ModShiftBit, 0, 0},
          {KEY_KP7, NoCharacter, Vt::Key_Home | KeypadShift | Vt::ControlModifier, ModShiftBit | ModControlBit, 0, 0},
          {KEY_KP7, NoCharacter, Vt::Key_Home | KeypadShift | Vt::AltModifier, ModShiftBit | ModAltBit, 0, 0},
          {KEY_KP7, NoCharacter, Vt::Key_Home | KeypadShift | Vt::ControlModifier | Vt::AltModifier,
           ModShiftBit | ControlAndAltBits, 0, 0}},
         {{Group::Characters, "KEY_KP7 Shift+AltGr"}, {Group::KeyCodes, "KEY_KP7 Shift+AltGr"}}},
        // bépo's decimal point types . with Num Lock on: without the Keypad flag
        // it does so with Num Lock off too, where XKB gives KP_Delete.
        {"fr", "bepo", KEY_KPDOT,
         {{KEY_KPDOT, '.', '.', 0, 0, 0}, {KEY_KPDOT, NoCharacter, Vt::Key_Delete | KeypadShift, ModShiftBit, 0, 0},
          {KEY_KPDOT, ',', ',', ModAltGrBit, 0, 0}, {KEY_KPDOT, 0x202f, 0x202f, ShiftAltGr, 0, 0},
          {KEY_KPDOT, NoCharacter, Vt::Key_Escape, ModAltGrBit | ModControlBit, SystemKey, SpecialReboot},
          {KEY_KPDOT, NoCharacter, Vt::Key_Escape, ControlAndAltBits, SystemKey, SpecialReboot}},
         {{Group::Characters, "KEY_KPDOT, Num Lock off"}, {Group::KeyCodes, "KEY_KPDOT, Num Lock off"},
          {Group::KeyCodes, "KEY_KPDOT Control, Num Lock off"}, {Group::KeyCodes, "KEY_KPDOT Alt, Num Lock off"}}},
        // il's A key without Control records: Ctrl+Shift+A posts ש where XKB posts A.
        {"il", "", KEY_A,
         {{KEY_A, u'ש', u'ש', 0, Letter, 0}, {KEY_A, 'A', 'A', ModShiftBit, Letter, 0},
          {KEY_A, 0x05b0, 0x05b0, ModAltGrBit, 0, 0}, {KEY_A, NoCharacter, Vt::Key_unknown, ShiftAltGr, 0, 0}},
         {{Group::KeyCodes, "KEY_A Shift+Control"}, {Group::KeyCodes, "KEY_A Shift+Alt"},
          {Group::KeyCodes, "KEY_A Shift+Control+Alt"}, {Group::KeyCodes, "KEY_A Control+Caps Lock"},
          {Group::KeyCodes, "KEY_A Alt+Caps Lock"}, {Group::KeyCodes, "KEY_A Control+Alt+Caps Lock"}}},
        // bépo's dead circumflex without Control records: Ctrl+^ starts a
        // sequence, where XKB posts the dead key as a shortcut.
        {"fr", "bepo", KEY_Y,
         {{KEY_Y, '^', Vt::Key_Dead_Circumflex, 0, DeadKey, 0}, {KEY_Y, '!', '!', ModShiftBit, 0, 0},
          {KEY_Y, u'¡', u'¡', ModAltGrBit, 0, 0}, {KEY_Y, NoCharacter, Vt::Key_unknown, ShiftAltGr, 0, 0}},
         joined({{Group::KeyCodes, "KEY_Y Control"}, {Group::KeyCodes, "KEY_Y Alt"},
                 {Group::KeyCodes, "KEY_Y Control+Alt"}},
                withoutShiftedShortcuts("KEY_Y"))},
    };
    for (const BrokenKey &row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + row.variant + " key " + std::to_string(row.keycode));
        const std::unique_ptr<XkbLayout> layout = XkbLayout::compile({.layout = row.layout, .variant = row.variant});
        const std::optional<ConvertedKeymap> converted =
            convertXkbLayout({.layout = row.layout, .variant = row.variant});
        ASSERT_TRUE(layout && converted);
        std::vector<KeymapEntry> keymap = converted->keymap;
        const auto compare = [&] {
            return compareWithLayout({keymap.data(), int32_t(keymap.size()), converted->composeTable.data(),
                                      int32_t(converted->composeTable.size())},
                                     *layout);
        };
        EXPECT_EQ(unexpected(failuresOf(compare()), {}), "");
        std::erase_if(keymap, [&](const KeymapEntry &e) { return e.keycode == row.keycode; });
        keymap.insert(keymap.end(), row.records.begin(), row.records.end());
        const std::vector<KeymapDifference> differences = compare();
        EXPECT_EQ(unexpected(failuresOf(differences), row.failures), "");

        // from-xkb's check shows the failures alone, then the counts.
        std::ostringstream shown;
        printDifferences(shown, differences, Shown::Failures, "x.vmap: ");
        EXPECT_EQ(shown.str().find("limits of the format"), std::string::npos) << shown.str();
        EXPECT_NE(shown.str().find("\nx.vmap: " + std::to_string(row.failures.size()) + " differences, "),
                  std::string::npos)
            << shown.str();
    }
}

TEST_F(CompareTest, ADeadKeyWithoutACharacterIsFollowedByEveryKey)
{
    // de's Shift+AltGr+< is dead below macron, which neither pressed twice nor
    // with space composes anything: without a character of its own it
    // composes nothing, where XKB makes ṟ of r.
    const auto de = compile("de");
    const std::optional<ConvertedKeymap> converted = convertXkbLayout({.layout = "de"});
    ASSERT_TRUE(de && converted);
    std::vector<KeymapEntry> keymap = converted->keymap;
    const auto failuresAfterTheDeadKey = [&] {
        std::set<Failure> failures;
        for (const Failure &failure : failuresOf(compareWithTables(keymap, converted->composeTable, *de))) {
            if (failure.second.starts_with("KEY_102ND Shift+AltGr"))
                failures.insert(failure);
        }
        return failures;
    };
    EXPECT_EQ(unexpected(failuresAfterTheDeadKey(), {}), "");
    KeymapEntry &dead = recordOf(keymap, KEY_102ND, VKeymap::ModShiftBit | VKeymap::ModAltGrBit);
    ASSERT_TRUE(dead.flags & VKeymap::DeadKey);
    dead.unicode = VKeymap::NoCharacter;
    const std::set<Failure> failures = failuresAfterTheDeadKey();
    EXPECT_TRUE(failures.contains({Group::DeadKeys, "KEY_102ND Shift+AltGr (dead_belowmacron) then KEY_R"}));
    EXPECT_TRUE(failures.contains({Group::DeadKeys, "KEY_102ND Shift+AltGr (dead_belowmacron) then KEY_T Shift"}));
    for (const Failure &failure : failures)
        EXPECT_EQ(failure.first, Group::DeadKeys) << failure.second;
}

TEST_F(CompareTest, CapsLockWhereNoRecordsCanIsALimit)
{
    // fr é: Caps Lock types É, Caps Lock+Shift 2; the plain record answers one of the two.
    const auto fr = compile("fr");
    const std::optional<ConvertedKeymap> converted = convertXkbLayout({.layout = "fr"});
    ASSERT_TRUE(fr && converted);
    const std::vector<KeymapDifference> differences = compareWithLayout(
        {converted->keymap.data(), int32_t(converted->keymap.size()), converted->composeTable.data(),
         int32_t(converted->composeTable.size())},
        *fr);
    const auto e = std::find_if(differences.begin(), differences.end(),
                                [](const KeymapDifference &d) { return d.where == "KEY_2 Caps Lock"; });
    ASSERT_NE(e, differences.end());
    EXPECT_EQ(e->group, Group::Limit);
    EXPECT_EQ(e->ours, "'é', key 0x000000c9");
    EXPECT_EQ(unexpected(failuresOf(differences), {}), "");
}

TEST_F(CompareTest, AnUnknownLayoutIsRefused)
{
    EXPECT_FALSE(XkbLayout::compile({.layout = "no-such-layout"}));
}
