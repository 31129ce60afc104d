// The properties the built-in compose table must have.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "vkeycompose.h"
#include "vkeymap.h"
#include "vkeystate.h"
#include "vkeytranslator.h"

namespace {

using namespace VKeymap;

// Scans the table from the front and stops at the first record for the pair, so an earlier record
// hides a later one. It serves as the plain reference that the compose code is measured against.
uint16_t firstMatch(uint16_t first, uint16_t second)
{
    for (const ComposeEntry &entry : builtinComposeTable)
        if (entry.first == first && entry.second == second)
            return entry.result;
    return NoCharacter;
}

TEST(BuiltinComposeTable, EveryRecordHasAResultAndComposesItsPairAfterTheComposeKey)
{
    // What a keyboard starts with.
    const VKeyTranslator translator;
    // Compares addresses, not contents: a new translator must point at the built-in table itself.
    ASSERT_EQ(translator.composeTable(), &builtinComposeTable[0]);
    const VKeyCompose compose(translator.composeTable(), translator.composeTableSize());

    // A set, so the pairs that the table holds twice count once.
    std::set<std::pair<uint16_t, uint16_t>> pairs;
    for (int i = 0; i < translator.composeTableSize(); ++i) {
        const ComposeEntry &entry = translator.composeTable()[i];
        EXPECT_NE(entry.result, NoCharacter) << "record " << i;
        // Within the characters the sequences below try.
        EXPECT_LE(entry.first, 0xff) << "record " << i;
        EXPECT_LE(entry.second, 0xff) << "record " << i;
        pairs.insert({entry.first, entry.second});
    }

    // The compose key, then any two printable Latin-1 characters; a pair the
    // table lacks gives back its first character.
    std::set<std::pair<uint16_t, uint16_t>> composing;
    // The counters are wider than the characters they run through: an 8-bit counter would never
    // exceed 0xff, and the loop would not end.
    for (uint16_t first = 0x20; first <= 0xff; ++first) {
        for (uint16_t second = 0x20; second <= 0xff; ++second) {
            // A new state for each pair, so that nothing remains of the sequence before it.
            VKeyState state;
            VKeyCompose::composeKey(state, true);
            // A character that does not leave the sequence waiting for a second one is skipped. If
            // that happened to a character that starts a record, its pairs would be missing from
            // composing and the comparison at the end would fail.
            if (compose.continueSequence(state, first).outcome != VKeyCompose::Outcome::Waiting)
                continue;
            const VKeyCompose::Continuation end = compose.continueSequence(state, second);
            ASSERT_EQ(end.outcome, VKeyCompose::Outcome::Composed);
            // Getting the first character back is the sign of a missing pair. A record whose
            // result equalled its own first character would look the same, and would also show up
            // as a difference between the two sets.
            if (end.character != first) {
                EXPECT_EQ(end.character, firstMatch(first, second));
                composing.insert({first, second});
            }
        }
    }
    // Works in both directions: a record that cannot be reached and a pair that composes without a
    // record both make the sets differ.
    EXPECT_EQ(composing, pairs);
    EXPECT_EQ(composing.size(), 141u) << "the pairs the table composes, six of which it holds twice";
}

TEST(BuiltinComposeTable, SixPairsRepeatAllAfterMinus)
{
    // The vector keeps the results of a pair in table order, so element 0 is the one that
    // firstMatch returns.
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint16_t>> results;
    for (const ComposeEntry &entry : builtinComposeTable)
        results[{entry.first, entry.second}].push_back(entry.result);

    std::set<std::pair<uint16_t, uint16_t>> repeated;
    for (const auto &[pair, found] : results) {
        EXPECT_LE(found.size(), 2u);
        if (found.size() > 1)
            repeated.insert(pair);
    }
    const std::set<std::pair<uint16_t, uint16_t>> expected = {{'-', 'a'}, {'-', 'A'}, {'-', 'o'},
                                                              {'-', 'O'}, {'-', 'L'}, {'-', 'l'}};
    EXPECT_EQ(repeated, expected);

    // Five repeat their earlier result; minus and l changes it, and the earlier one wins.
    for (const auto &pair : expected) {
        const auto &found = results[pair];
        if (pair.second == 'l') {
            EXPECT_EQ(found, (std::vector<uint16_t>{0x00a3, 0x00a5}));
        } else {
            EXPECT_EQ(found[0], found[1]);
        }
    }
    EXPECT_EQ(firstMatch('-', 'l'), 0x00a3);
}

TEST(BuiltinComposeTable, KnownCompositions)
{
    // Results may lie beyond Latin-1, such as U+20AC for e and =, while the characters of a pair
    // may not. Some results do not follow from the look of the pair, as with 1 and 2 giving
    // U+0153, and are expected just as the table has them.
    const struct {
        uint16_t first, second, result;
    } known[] = {
        {'`', 'A', 0x00c0}, {'^', 'e', 0x00ea}, {'/', 'o', 0x00f8}, {'"', 'y', 0x00ff}, {0x00b0, 'a', 0x00e5},
        {'s', 's', 0x00df}, {'<', '<', 0x00ab}, {'^', '1', 0x00b9}, {'-', 'L', 0x00a3}, {'-', 'Y', 0x00a5},
        {'e', '=', 0x20ac}, {'1', '2', 0x0153}, {'O', 'e', 0x0152}, {'I', 'J', 0x0178}, {'N', 'h', 0x00d1},
    };
    for (const auto &k : known)
        EXPECT_EQ(firstMatch(k.first, k.second), k.result) << char(k.first) << char(k.second);

    EXPECT_EQ(builtinComposeTable[0], (ComposeEntry{'`', 'A', 0x00c0}));
    // Index 146 is the last record: 141 different pairs plus the six repeats make 147 records.
    EXPECT_EQ(builtinComposeTable[146], (ComposeEntry{'I', 'J', 0x0178}));
}

} // namespace
