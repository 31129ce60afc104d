// The properties the built-in US keymap must have: the records a keyboard
// finds in it, its order, its key codes, the letter rule, and characters that
// agree with key codes.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <map>
#include <vector>

#include "vkeymap.h"
#include "vkeymapindex.h"
#include "vkeytranslator.h"
#include "vnamespace.h"

namespace {

using namespace VKeymap;

// Checks the built-in keymap as plain data and through the index that key events use. keyBlocks()
// folds each run of records with one key code into a block, and the tests on order, counts and
// letters walk those blocks; findRecord() looks up one exact key and modifier pair, and other
// tests read the raw records. The tests share only constant data, but some arithmetic leans on a
// fact that another test checks, such as sixteen records for each letter key.
struct KeyBlock {
    uint16_t keycode;
    int first;  // index of its first record
    int count;
};

std::vector<KeyBlock> keyBlocks()
{
    std::vector<KeyBlock> blocks;
    for (int i = 0; i < BuiltinKeymapSize; ++i) {
        // Only the previous block is compared, so a key code that comes back later in the table
        // opens a second block. The test that records of one key stand together relies on this.
        if (blocks.empty() || blocks.back().keycode != builtinKeymap[i].keycode)
            blocks.push_back({builtinKeymap[i].keycode, i, 0});
        ++blocks.back().count;
    }
    return blocks;
}

const std::vector<uint16_t> letterKeycodes = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                                              KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                                              KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
// The index is the key code minus KEY_Q: KEY_A is 30 and KEY_Q is 16, so slot 14 holds A. The dots
// fill codes 26 to 29 and 39 to 43, which are not letters; dropping one would shift the letters
// after it.
const char letterOfKeycode[] = "QWERTYUIOP....ASDFGHJKL.....ZXCVBNM";  // from KEY_Q

bool isLetterKey(uint16_t keycode)
{
    return std::find(letterKeycodes.begin(), letterKeycodes.end(), keycode) != letterKeycodes.end();
}

TEST(BuiltinKeymap, TranslatorFindsEachRecordUnderItsOwnKeyAndModifiers)
{
    // What a keyboard starts with, looked up as key events look it up: every
    // key code under every modifier value, without locks.
    const VKeyTranslator translator;
    ASSERT_EQ(translator.keymap(), &builtinKeymap[0]);
    const VKeymapIndex &index = VKeymapIndex::builtin();
    ASSERT_EQ(index.keymap(), translator.keymap());
    ASSERT_EQ(index.size(), translator.keymapSize());

    std::vector<int> timesFound(size_t(translator.keymapSize()));
    int found = 0;
    for (int keycode = 0; keycode <= KEY_MAX; ++keycode) {
        for (int held = 0; held <= 0xff; ++held) {
            // A negative result means no record for exactly this pair. The checks below want the
            // record's own modifiers to equal the held value, so a fallback to the plain record
            // would fail them.
            const int32_t record = index.find(uint16_t(keycode), uint8_t(held), false, false).withModifiers;
            if (record < 0)
                continue;
            ++found;
            ++timesFound[size_t(record)];
            EXPECT_EQ(builtinKeymap[record].keycode, keycode);
            EXPECT_EQ(builtinKeymap[record].modifiers, held);
        }
    }
    EXPECT_EQ(found, 612) << "the key and modifier values the US layout answers";
    // Counts the records hit exactly once. If two records shared a key and modifier value, the
    // lookup could return only one of them, and the other would stay at 0 and lower the count.
    EXPECT_EQ(std::count(timesFound.begin(), timesFound.end(), 1), translator.keymapSize())
        << "every installed record, each under one key and modifier value";
}

TEST(BuiltinKeymap, RecordsOfOneKeyStandTogetherInAscendingModifierOrder)
{
    std::map<uint16_t, int> blocksPerKeycode;
    for (const KeyBlock &block : keyBlocks()) {
        SCOPED_TRACE(block.keycode);
        EXPECT_EQ(++blocksPerKeycode[block.keycode], 1) << "key code in two places";
        EXPECT_EQ(builtinKeymap[block.first].modifiers, 0x00);
        // Strictly ascending, so equal neighbours fail too. Starting at 0x00 and limited to 0x0f
        // by a later test, a block of 16 records must hold 0 to 15 in turn.
        for (int i = block.first + 1; i < block.first + block.count; ++i)
            EXPECT_LT(builtinKeymap[i - 1].modifiers, builtinKeymap[i].modifiers);
    }
}

TEST(BuiltinKeymap, KeyCodesAscendExceptPlayPauseAndExit)
{
    std::vector<uint16_t> order;
    for (const KeyBlock &block : keyBlocks())
        order.push_back(block.keycode);

    const auto at = [&](uint16_t keycode) { return std::find(order.begin(), order.end(), keycode) - order.begin(); };
    // By number KEY_PLAYPAUSE (164) would precede KEY_REWIND (168), and KEY_EXIT (174) would
    // precede KEY_CLEAR (355); the table puts each right after the larger code.
    EXPECT_EQ(at(KEY_PLAYPAUSE), at(KEY_REWIND) + 1);
    EXPECT_EQ(at(KEY_EXIT), at(KEY_CLEAR) + 1);

    std::vector<uint16_t> rest = order;
    std::erase(rest, uint16_t(KEY_PLAYPAUSE));
    std::erase(rest, uint16_t(KEY_EXIT));
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    EXPECT_EQ(std::adjacent_find(rest.begin(), rest.end()), rest.end());
    EXPECT_EQ(order.front(), KEY_ESC);
    EXPECT_EQ(order.back(), KEY_CHANNELDOWN);
}

TEST(BuiltinKeymap, CoversTwentySixLettersAndOneHundredAndOneOtherKeys)
{
    int letters = 0, letterRecords = 0, others = 0, otherRecords = 0;
    for (const KeyBlock &block : keyBlocks()) {
        if (isLetterKey(block.keycode)) {
            ++letters;
            letterRecords += block.count;
            EXPECT_EQ(block.count, 16) << block.keycode;
        } else {
            ++others;
            otherRecords += block.count;
        }
    }
    // The totals tie together: 26 letters times 16 records is 416, and 416 plus 196 gives the 612
    // records of the table.
    EXPECT_EQ(letters + others, 127);
    EXPECT_EQ(letters, 26);
    EXPECT_EQ(letterRecords, 416);
    EXPECT_EQ(others, 101);
    EXPECT_EQ(otherRecords, 196);
}

TEST(BuiltinKeymap, EveryLetterKeyFollowsTheLetterRule)
{
    for (const KeyBlock &block : keyBlocks()) {
        if (!isLetterKey(block.keycode))
            continue;
        const char upper = letterOfKeycode[block.keycode - KEY_Q];
        for (int m = 0; m < 16; ++m) {
            const KeymapEntry &record = builtinKeymap[block.first + m];
            SCOPED_TRACE(std::string(1, upper) + " modifiers " + std::to_string(m));
            EXPECT_EQ(record.modifiers, m);
            // Upper case needs Shift (0x01) with neither Control (0x04) nor Alt (0x08); AltGr
            // (0x02) makes no difference. For A, 0x03 gives 0x41, while 0x05 gives 0x61.
            EXPECT_EQ(record.unicode, (m == 0x01 || m == 0x03) ? upper : upper + 0x20);
            // The key code is the capital letter under all modifiers, and only Control and Alt add
            // flag bits: Q under 0x0c gives 0x51 | 0x0c000000 = 0x0c000051.
            const uint32_t flags = ((m & 0x04) ? 0x04000000u : 0u) | ((m & 0x08) ? 0x08000000u : 0u);
            EXPECT_EQ(record.key, uint32_t(upper) | flags);
            EXPECT_EQ(record.flags, Letter);
            EXPECT_EQ(record.special, 0);
        }
    }
}

TEST(BuiltinKeymap, KnownRecords)
{
    // Each index depends on what stands before it: KEY_Q starts at 44, the ten letters of its row
    // fill 44 to 203, ten records of other keys follow, and KEY_A starts at 214. A record added
    // early moves the later indexes.
    const struct {
        int index;
        KeymapEntry record;
    } known[] = {
        {0, {KEY_ESC, NoCharacter, 0x01000000, 0x00, 0, 0}},
        {214, {KEY_A, 0x0061, 0x41, 0x00, Letter, 0}},
        {215, {KEY_A, 0x0041, 0x41, 0x01, Letter, 0}},
        {218, {KEY_A, 0x0061, 0x04000041, 0x04, Letter, 0}},
        {219, {KEY_A, 0x0061, 0x04000041, 0x05, Letter, 0}},
        {611, {KEY_CHANNELDOWN, NoCharacter, 0x01000119, 0x00, 0, 0}},
    };
    for (const auto &k : known)
        EXPECT_EQ(builtinKeymap[k.index], k.record) << "record " << k.index;

    // KEY_Q under Control and Alt.
    EXPECT_EQ(builtinKeymap[44 + 12], (KeymapEntry{KEY_Q, 0x0071, 0x0c000051, 0x0c, Letter, 0}));
}

// Matches the exact pair and never falls back to the plain record, so nullptr means the table has
// no record of its own for these modifiers. Callers assert the result before they dereference it.
const KeymapEntry *findRecord(uint16_t keycode, uint8_t modifiers)
{
    for (const KeymapEntry &record : builtinKeymap)
        if (record.keycode == keycode && record.modifiers == modifiers)
            return &record;
    return nullptr;
}

TEST(BuiltinKeymap, SpecialRecords)
{
    // Records that a simple rule would not predict: KEY_ENTER with Alt alone carries 0x0c00004d,
    // which is M with both the Control and the Alt flag, and KEY_MINUS under Control gives an
    // underscore even without Shift.
    const struct {
        uint16_t keycode;
        uint8_t modifiers;
        KeymapEntry record;
    } cases[] = {
        {KEY_SCROLLLOCK, 0x08, {KEY_SCROLLLOCK, NoCharacter, 0x01000026, 0x08, 0, 0}},
        {KEY_MINUS, 0x04, {KEY_MINUS, 0x005f, 0x0400005f, 0x04, 0, 0}},
        {KEY_MINUS, 0x05, {KEY_MINUS, 0x005f, 0x0400005f, 0x05, 0, 0}},
        {KEY_BACKSPACE, 0x0c, {KEY_BACKSPACE, NoCharacter, 0x01000000, 0x0c, SystemKey, SpecialZap}},
        {KEY_6, 0x02, {KEY_6, '^', 0x01001252, 0x02, DeadKey, 0}},
        {KEY_DOT, 0x02, {KEY_DOT, NoCharacter, 0x01001120, 0x02, 0, 0}},
        {KEY_RIGHTALT, 0x00, {KEY_RIGHTALT, NoCharacter, 0x01001103, 0x00, Modifier, ModAltGrBit}},
        {KEY_KPENTER, 0x00, {KEY_KPENTER, NoCharacter, 0x21000005, 0x00, 0, 0}},
        {KEY_ENTER, 0x08, {KEY_ENTER, 'm', 0x0c00004d, 0x08, 0, 0}},
        {KEY_DELETE, 0x06, {KEY_DELETE, NoCharacter, 0x01000000, 0x06, SystemKey, SpecialReboot}},
    };
    for (const auto &c : cases) {
        const KeymapEntry *record = findRecord(c.keycode, c.modifiers);
        ASSERT_NE(record, nullptr) << c.keycode;
        EXPECT_EQ(*record, c.record) << c.keycode;
    }
}

TEST(BuiltinKeymap, CharactersAgreeWithKeyCodes)
{
    for (const KeymapEntry &record : builtinKeymap) {
        SCOPED_TRACE(std::to_string(record.keycode) + " modifiers " + std::to_string(record.modifiers));
        const uint32_t keyCode = record.key & Vt::KeyCodeMask;
        EXPECT_EQ(record.key & ~(Vt::KeyCodeMask | Vt::KeyboardModifierMask), 0u);
        // Dead keys are tested first because they may have a character as well: KEY_6 with AltGr
        // has '^' but the key code 0x01001252, which the character branch would reject.
        if (record.flags & DeadKey) {
            EXPECT_GE(keyCode, 0x01001250u);
            EXPECT_LE(keyCode, 0x0100125bu);
        } else if (record.unicode != NoCharacter) {
            // The key code is the character itself, with a to z folded to capitals: 'm' (0x6d)
            // expects 0x4d, while '_' stays 0x5f.
            const uint32_t expected =
                (record.unicode >= 'a' && record.unicode <= 'z') ? record.unicode - 0x20u : record.unicode;
            EXPECT_EQ(keyCode, expected);
        } else {
            EXPECT_GE(keyCode, 0x01000000u);
        }
    }
}

TEST(BuiltinKeymap, FieldsStayWithinTheirRoles)
{
    for (const KeymapEntry &record : builtinKeymap) {
        SCOPED_TRACE(std::to_string(record.keycode) + " modifiers " + std::to_string(record.modifiers));
        EXPECT_LE(record.modifiers, 0x0f);
        EXPECT_EQ(record.flags & ~(DeadKey | Letter | Modifier | SystemKey), 0);
        EXPECT_EQ(record.key & Vt::KeyboardModifierMask & ~(Vt::ControlModifier | Vt::AltModifier | Vt::KeypadModifier),
                  0u);
        // The flags decide how special is read: modifier bits for a Modifier record, a function
        // number for a SystemKey record, and 0 for the rest.
        if (record.flags & Modifier) {
            EXPECT_NE(record.special, 0);
            EXPECT_EQ(record.special & ~0x0f, 0);
        } else if (record.flags & SystemKey) {
            EXPECT_EQ(record.key, uint32_t(Vt::Key_Escape));
            const bool known = (record.special >= SpecialConsoleFirst && record.special <= SpecialConsoleNext) ||
                               record.special == SpecialReboot || record.special == SpecialZap;
            EXPECT_TRUE(known) << record.special;
        } else {
            EXPECT_EQ(record.special, 0);
        }
    }
}

TEST(BuiltinKeymap, FunctionKeysWithShiftAndControl)
{
    // Listed one by one because the codes are not contiguous: KEY_F10 is 68 but KEY_F11 is 87.
    const uint16_t functionKeys[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                                     KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
    for (int n = 1; n <= 12; ++n) {
        const uint16_t keycode = functionKeys[n - 1];
        SCOPED_TRACE(n);
        ASSERT_NE(findRecord(keycode, 0x00), nullptr);
        EXPECT_EQ(findRecord(keycode, 0x00)->key, Vt::Key_F1 + uint32_t(n - 1));
        ASSERT_NE(findRecord(keycode, 0x01), nullptr);
        // Shift adds 12 to the function key number and Control adds 24: F1 gives Key_F1 + 12 and
        // Key_F1 + 24, and F11 with Control gives Key_F1 + 34. F12 has no Control record.
        EXPECT_EQ(findRecord(keycode, 0x01)->key, Vt::Key_F1 + uint32_t(n + 11));
        if (n <= 11) {
            ASSERT_NE(findRecord(keycode, 0x04), nullptr);
            EXPECT_EQ(findRecord(keycode, 0x04)->key, Vt::Key_F1 + uint32_t(n + 23));
        } else {
            EXPECT_EQ(findRecord(keycode, 0x04), nullptr);
        }
        ASSERT_NE(findRecord(keycode, 0x0c), nullptr);
        EXPECT_EQ(findRecord(keycode, 0x0c)->special, SpecialConsoleFirst + n - 1);
    }
}

TEST(BuiltinKeymap, KeysWithoutRecords)
{
    // Codes within and beyond the table's range that have no record, as
    // numbers: the values are the point, and some (84) name no key.
    std::vector<uint16_t> absent = {0, 84, 85, 101, 112, 117, 118};
    for (uint16_t c = 89; c <= 95; ++c)
        absent.push_back(c);
    for (uint16_t c = 120; c <= 127; ++c)
        absent.push_back(c);
    // Several are direct neighbours of mapped codes: 163 and 165 enclose KEY_PLAYPAUSE (164), 354
    // and 356 enclose KEY_CLEAR (355), and 404 follows KEY_CHANNELDOWN (403).
    for (uint16_t c : {129, 163, 165, 166, 354, 356, 404, 0xffff})
        absent.push_back(c);
    for (const KeymapEntry &record : builtinKeymap)
        EXPECT_EQ(std::count(absent.begin(), absent.end(), record.keycode), 0) << record.keycode;
}

} // namespace
