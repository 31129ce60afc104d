// The keymap index finds the same records as a scan of the whole table, on
// random tables full of repeated key codes and modifier values.

#include <gtest/gtest.h>

#include <random>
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
    return found;
}

// Whether the index finds, for this key and state, the records the scan finds.
testing::AssertionResult findsWhatTheScanFinds(const VKeymapIndex &index, const std::vector<KeymapEntry> &keymap,
                                               uint16_t keycode, uint8_t held, bool capsLock, bool languageLock)
{
    const auto expected = referenceScan(keymap, keycode, held, capsLock, languageLock);
    const auto actual = index.find(keycode, held, capsLock, languageLock);
    if (actual.plain == expected.plain && actual.withModifiers == expected.withModifiers)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "keycode " << keycode << " modifiers " << int(held) << " caps lock "
                                       << capsLock << " language lock " << languageLock << ": plain "
                                       << actual.plain << " (the scan: " << expected.plain << "), with modifiers "
                                       << actual.withModifiers << " (the scan: " << expected.withModifiers << ")";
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
                ASSERT_TRUE(findsWhatTheScanFinds(index, keymap, uint16_t(keycode), uint8_t(held), state & 1, state & 2));
        }
    }
}

} // namespace
