// The keymap index finds the same records as a scan of the whole table, and
// reports the same modifiers, on random tables full of repeated key codes and
// modifier values; the records it calls reachable are those that some lookup
// of the scan takes.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "vkeymapindex.h"

namespace {

using namespace VKeymap;

// The lookup as the table defines it: every record in order, stopping after a
// record (other than the last) as soon as both results are set.
VKeymapIndex::Records referenceScan(const std::vector<KeymapEntry> &keymap, uint16_t keycode, uint8_t held,
                                         bool capsLock, bool languageLock)
{
    VKeymapIndex::Records found;
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        if (record.keycode == keycode) {
            if (record.modifiers == 0)
                found.plain = int32_t(i);
            uint8_t lookup = held;
            if (capsLock && (record.flags & Letter))
                lookup ^= ModShiftBit;
            if (languageLock)
                lookup ^= ModAltGrBit;
            if (lookup == record.modifiers)
                found.withModifiers = int32_t(i);
        }
        if (i + 1 < keymap.size() && found.plain >= 0 && found.withModifiers >= 0)
            break;
    }
    // A Letter found with Shift inverted reports Shift inverted; the language
    // lock stays out of what is reported.
    found.reported = held;
    if (found.withModifiers >= 0 && capsLock && (keymap[size_t(found.withModifiers)].flags & Letter))
        found.reported ^= ModShiftBit;
    return found;
}

// Whether the index finds, for this key and state, the records the scan finds.
testing::AssertionResult findsWhatTheScanFinds(const VKeymapIndex &index, const std::vector<KeymapEntry> &keymap,
                                               uint16_t keycode, uint8_t held, bool capsLock, bool languageLock)
{
    const auto expected = referenceScan(keymap, keycode, held, capsLock, languageLock);
    const auto actual = index.find(keycode, held, capsLock, languageLock);
    if (actual.plain == expected.plain && actual.withModifiers == expected.withModifiers
        && actual.reported == expected.reported && actual.used() == expected.used())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "keycode " << keycode << " modifiers " << int(held) << " caps lock "
                                       << capsLock << " language lock " << languageLock << ": plain "
                                       << actual.plain << " (the scan: " << expected.plain << "), with modifiers "
                                       << actual.withModifiers << " (the scan: " << expected.withModifiers
                                       << "), reported " << int(actual.reported) << " (the scan: "
                                       << int(expected.reported) << ")";
}

// The records that some lookup of the scan takes, over every held value and lock state.
std::vector<bool> reachedByTheScan(const std::vector<KeymapEntry> &keymap)
{
    std::vector<bool> reached(keymap.size(), false);
    for (const KeymapEntry &record : keymap) {
        for (int locks = 0; locks < 4; ++locks) {
            for (int held = 0; held < 256; ++held) {
                const int32_t used = referenceScan(keymap, record.keycode, uint8_t(held), locks & 1, locks & 2).used();
                if (used >= 0)
                    reached[size_t(used)] = true;
            }
        }
    }
    return reached;
}

std::string tableIndexes(const std::vector<bool> &flags, bool value)
{
    std::string listed;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == value)
            listed += (listed.empty() ? "" : " ") + std::to_string(i);
    return listed;
}

TEST(LookupIndex, FindsTheRecordsOfTheTableScan)
{
    std::mt19937 random(20240611);
    // Few values of each field, so that tables repeat key codes and modifier
    // values often; 700 is above every key code in the tables.
    const uint16_t keycodes[] = {0, 1, 2, 30, 31, 255, 256, 65535};
    const uint8_t modifiers[] = {0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x10, 0x80};
    const uint8_t flags[] = {0, Letter, DeadKey | Letter, Modifier};
    auto pick = [&](const auto &values) { return values[random() % std::size(values)]; };

    for (int table = 0; table < 3000; ++table) {
        std::vector<KeymapEntry> keymap(random() % 24);
        for (KeymapEntry &record : keymap)
            record = {pick(keycodes), 'x', 'X', pick(modifiers), pick(flags), 0};
        const VKeymapIndex index(keymap.data(), int32_t(keymap.size()));

        for (int state = 0; state < 8; ++state) {
            const bool capsLock = state & 1;
            const bool languageLock = state & 2;
            for (uint16_t keycode : {uint16_t(0), uint16_t(1), uint16_t(30), uint16_t(256), uint16_t(65535),
                                     uint16_t(700)}) {
                for (uint8_t held : modifiers)
                    ASSERT_TRUE(findsWhatTheScanFinds(index, keymap, keycode, held, capsLock, languageLock))
                        << "table " << table;
            }
        }
    }
}

// Hundreds of records for one key code, most of them under modifier values
// that nothing holds, some repeated, among a few records of other keys: every
// modifier value and lock state finds what the scan finds.
TEST(LookupIndex, ManyRecordsForOneKeyFindTheRecordsOfTheTableScan)
{
    std::mt19937 random(20240612);
    const uint8_t flags[] = {0, Letter, DeadKey | Letter, Modifier};
    auto pick = [&](const auto &values) { return values[random() % std::size(values)]; };

    for (int table = 0; table < 40; ++table) {
        std::vector<KeymapEntry> keymap;
        for (int i = 0; i < 240; ++i) {
            // Mostly distinct values with the extra bits; the low values
            // (plain, Shift, AltGr, Control) come several times over.
            const uint8_t modifiers = (random() % 4 == 0) ? uint8_t(random() % 8) : uint8_t(random() % 256);
            keymap.push_back({30, 'x', 'X', modifiers, pick(flags), 0});
            if (random() % 16 == 0)
                keymap.push_back({uint16_t(random() % 3 == 0 ? 31 : 29), 'y', 'Y', uint8_t(random() % 4), 0, 0});
        }
        // Sometimes the key has no plain record at all.
        if (table % 4 == 3)
            std::erase_if(keymap, [](const KeymapEntry &record) { return record.modifiers == 0; });
        const VKeymapIndex index(keymap.data(), int32_t(keymap.size()));

        for (int state = 0; state < 4; ++state) {
            const bool capsLock = state & 1;
            const bool languageLock = state & 2;
            for (uint16_t keycode : {uint16_t(29), uint16_t(30), uint16_t(31), uint16_t(32)}) {
                for (int held = 0; held < 256; ++held)
                    ASSERT_TRUE(findsWhatTheScanFinds(index, keymap, keycode, uint8_t(held), capsLock, languageLock))
                        << "table " << table;
            }
        }
    }
}

TEST(LookupIndex, BuiltinTableAgreesWithTheScanForEveryKeyAndModifierState)
{
    const std::vector<KeymapEntry> keymap(builtinKeymap, builtinKeymap + BuiltinKeymapSize);
    const VKeymapIndex &index = VKeymapIndex::builtin();
    ASSERT_EQ(index.keymap(), &builtinKeymap[0]);
    ASSERT_EQ(index.size(), BuiltinKeymapSize);
    for (int state = 0; state < 4; ++state) {
        for (int keycode = 0; keycode < 410; ++keycode) {
            for (int held : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0c, 0x0f, 0x10, 0x40, 0xff})
                ASSERT_TRUE(
                    findsWhatTheScanFinds(index, keymap, uint16_t(keycode), uint8_t(held), state & 1, state & 2));
        }
    }
}

// The example at the top of vkeymapindex.h, as it says.
TEST(LookupIndex, WorkedExampleOfTheHeader)
{
    // Ten records of other keys first, one each, so that the key's begin at 10.
    std::vector<KeymapEntry> keymap;
    for (uint16_t keycode = KEY_1; keycode <= KEY_0; ++keycode)
        keymap.push_back({keycode, '1', '1', 0, 0, 0});
    keymap.push_back({KEY_Q, 'x', 'X', ModAltGrBit, 0, 0});
    keymap.push_back({KEY_Q, 'q', 'Q', 0, Letter, 0});
    keymap.push_back({KEY_Q, 'Q', 'Q', ModShiftBit, Letter, 0});
    keymap.push_back({KEY_Q, 'y', 'Y', ModAltGrBit, 0, 0});
    const VKeymapIndex index(keymap.data(), int32_t(keymap.size()));

    const VKeymapIndex::Records altGr = index.find(KEY_Q, ModAltGrBit, false, false);
    EXPECT_EQ(altGr.plain, 11);
    EXPECT_EQ(altGr.withModifiers, 10);
    EXPECT_EQ(altGr.used(), 10);
    EXPECT_EQ(altGr.reported, ModAltGrBit);
    const VKeymapIndex::Records caps = index.find(KEY_Q, 0, true, false);
    EXPECT_EQ(caps.plain, 11);
    EXPECT_EQ(caps.withModifiers, 12);
    EXPECT_EQ(caps.used(), 12);
    EXPECT_EQ(caps.reported, ModShiftBit);
    EXPECT_EQ(tableIndexes(index.reachable(), false), "13");
}

// With Caps Lock the Shift inversion is reported only for a Letter found as the
// with-modifier record, and the language lock's AltGr inversion never is.
TEST(LookupIndex, ReportsShiftInvertedOnlyForALetterFoundUnderCapsLock)
{
    const std::vector<KeymapEntry> keymap = {
        {KEY_A, 'a', 'A', 0, Letter, 0},
        {KEY_A, 'A', 'A', ModShiftBit, Letter, 0},
        {KEY_A, 'b', 'B', ModAltGrBit, 0, 0},
        {KEY_1, '1', '1', 0, 0, 0},
        {KEY_1, '!', '!', ModShiftBit, 0, 0},
    };
    const VKeymapIndex index(keymap.data(), int32_t(keymap.size()));
    struct Case {
        uint16_t keycode;
        uint8_t held;
        bool capsLock, languageLock;
        int32_t used;
        uint8_t reported;
    };
    const Case cases[] = {
        {KEY_A, 0, true, false, 1, ModShiftBit},              // Caps Lock finds the Shift letter
        {KEY_A, ModShiftBit, true, false, 0, 0},              // and Shift then the plain one
        {KEY_A, 0, true, true, 2, 0},                         // the AltGr record is no Letter
        {KEY_A, ModAltGrBit, false, true, 0, ModAltGrBit},    // the language lock: AltGr held finds the plain
        {KEY_A, ModControlBit, true, false, 0, ModControlBit},  // no match: the plain record, nothing inverted
        {KEY_1, 0, true, false, 3, 0},                        // not a Letter: Caps Lock changes nothing
        {KEY_1, ModShiftBit, true, false, 4, ModShiftBit},
        {KEY_Z, ModShiftBit, true, false, -1, ModShiftBit},   // no record at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("keycode " + std::to_string(c.keycode) + " held " + std::to_string(c.held));
        const VKeymapIndex::Records found = index.find(c.keycode, c.held, c.capsLock, c.languageLock);
        EXPECT_EQ(found.used(), c.used);
        EXPECT_EQ(found.reported, c.reported);
    }
}

TEST(LookupIndex, ReachableRecordsAreThoseSomeLookupOfTheScanTakes)
{
    std::mt19937 random(20240613);
    const uint16_t keycodes[] = {1, 2, 30};
    const uint8_t modifiers[] = {0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0xff};
    const uint8_t flags[] = {0, Letter};
    auto pick = [&](const auto &values) { return values[random() % std::size(values)]; };

    size_t unreached = 0;
    for (int table = 0; table < 400; ++table) {
        std::vector<KeymapEntry> keymap(random() % 16);
        for (KeymapEntry &record : keymap)
            record = {pick(keycodes), 'x', 'X', pick(modifiers), pick(flags), 0};
        const VKeymapIndex index(keymap.data(), int32_t(keymap.size()));
        const std::vector<bool> expected = reachedByTheScan(keymap);
        ASSERT_EQ(tableIndexes(index.reachable(), false), tableIndexes(expected, false)) << "table " << table;
        unreached += size_t(std::count(expected.begin(), expected.end(), false));
    }
    // The tables hold records that no lookup takes, not only ones that all do.
    EXPECT_GT(unreached, 100u);
}

// A key with a record for every modifiers value leaves no held value that
// matches nothing, so no lookup falls back to its last plain record.
TEST(LookupIndex, ReachableWithARecordForEveryModifiersValue)
{
    std::vector<KeymapEntry> keymap;
    for (int modifiers = 0; modifiers < 256; ++modifiers)
        keymap.push_back({KEY_A, 'a', 'A', uint8_t(modifiers), 0, 0});
    keymap.push_back({KEY_A, 'b', 'B', 0, 0, 0});
    const VKeymapIndex index(keymap.data(), int32_t(keymap.size()));
    EXPECT_EQ(tableIndexes(index.reachable(), false), "256");
    EXPECT_EQ(tableIndexes(index.reachable(), false), tableIndexes(reachedByTheScan(keymap), false));
}

TEST(LookupIndex, EveryBuiltinRecordIsReachable)
{
    const std::vector<bool> reached = VKeymapIndex::builtin().reachable();
    ASSERT_EQ(reached.size(), size_t(BuiltinKeymapSize));
    EXPECT_EQ(tableIndexes(reached, false), "");
}

} // namespace
