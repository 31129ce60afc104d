// vmaptool check: one crafted trap per case over the built-in tables, each
// found alone; the built-in tables themselves are clean; over a table of
// record orders, the records check calls never reached are exactly those the
// translator never posts; a dead key without a character is a limit, not a
// problem.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "from_xkb.h"
#include "log_capture.h"
#include "recording_receiver.h"
#include "temp_dir.h"
#include "vframeworkqueue.h"
#include "vkeymapfile.h"
#include "vkeytranslator.h"
#include "vnamespace.h"

using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;

namespace {

// Editable copies of the built-in tables. A test takes a new one for each defect it plants, so
// defects do not add up.
struct Tables {
    std::vector<KeymapEntry> keymap{std::begin(VKeymap::builtinKeymap), std::end(VKeymap::builtinKeymap)};
    std::vector<ComposeEntry> compose{VKeymap::builtinComposeTable,
                                      VKeymap::builtinComposeTable + VKeymap::BuiltinComposeTableSize};

    // The first record with this key code and these modifiers. It must exist, since the search
    // result is dereferenced unchecked. The reference dies when keymap grows or is replaced.
    KeymapEntry &record(uint16_t keycode, uint8_t modifiers)
    {
        return *std::find_if(keymap.begin(), keymap.end(), [&](const KeymapEntry &e) {
            return e.keycode == keycode && e.modifiers == modifiers;
        });
    }
};

// One defect: craft plants it in fresh tables, and lintKeymap() must then report one line holding
// the given text.
struct TrapCase {
    const char *name;
    std::function<void(Tables &)> craft;
    const char *problem;  // a part of the one line expected
};

// The first case is also used by index in the command test, so it must stay a defect that check
// reports. The numbers in the texts count from 1 and depend on the size of the built-in tables: a
// record appended to the 612 built in is 613, and the appended compose record is 148. A change to
// those tables means changing these texts.
const TrapCase trapCases[] = {
    {"duplicate appended",
     [](Tables &t) { t.keymap.push_back({KEY_A, 'q', 'Q', VKeymap::ModShiftBit, VKeymap::Letter, 0}); },
     "record 613 (KEY_A Shift) is never reached: record 216 (KEY_A Shift), with the same key code and modifiers, "
     "is taken in its place"},
    {"no Shift modifier",
     [](Tables &t) {
         // Takes out every Key_Shift record, whichever key it sits on, since one left behind could
         // still hold Shift.
         std::erase_if(t.keymap, [](const KeymapEntry &e) { return e.key == Vt::Key_Shift; });
     },
     "no Modifier record holds Shift"},
    {"Modifier with special 0",
     [](Tables &t) { t.record(KEY_LEFTALT, 0).special = 0; },
     "(KEY_LEFTALT none) is a Modifier with special 0"},
    {"dead key starting nothing",
     [](Tables &t) { t.record(KEY_6, VKeymap::ModAltGrBit).unicode = u'¤'; },
     "(KEY_6 AltGr) is a dead key whose character '¤' starts no compose record"},
    {"compose without result",
     [](Tables &t) { t.compose.push_back({'`', 'x', VKeymap::NoCharacter}); },
     "compose record 148 ('`' 'x') has no result (0xffff)"},
    {"short file",
     [](Tables &t) {
         // The Shift record is there so that the missing Shift modifier is not reported as a
         // second problem beside the size.
         t.keymap = {{KEY_ESC, VKeymap::NoCharacter, Vt::Key_Escape, 0, 0, 0},
                     {KEY_A, 'a', 'A', 0, VKeymap::Letter, 0},
                     {KEY_LEFTSHIFT, VKeymap::NoCharacter, Vt::Key_Shift, 0, VKeymap::Modifier, VKeymap::ModShiftBit}};
         t.compose.clear();
     },
     "3 keymap records, much fewer than a full layout (612 built in): the file replaces the built-in tables whole"},
};

// Gives the writer's own success flag, which callers assert before they check the file. An empty
// compose table is written with a count of 0.
bool writeTables(const std::string &path, const Tables &tables)
{
    return writeKeymapFile(VString::fromLocal8Bit(path), tables.keymap.data(), uint32_t(tables.keymap.size()),
                           tables.compose.data(), uint32_t(tables.compose.size()));
}

// What std::cout receives while it lives.
class CapturedOutput {
public:
    CapturedOutput() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(m_old); }
    std::string text() const { return m_text.str(); }

private:
    // Must stay declared before m_old: the constructor takes this stream's buffer while
    // initializing m_old. The destructor body puts the old buffer back before this one is
    // destroyed, so std::cout never points at a dead buffer.
    std::ostringstream m_text;
    std::streambuf *m_old;
};

} // namespace

TEST(KeymapCheck, EachTrapIsFoundAlone)
{
    for (const TrapCase &trap : trapCases) {
        SCOPED_TRACE(trap.name);
        Tables tables;
        trap.craft(tables);
        const std::vector<std::string> problems = lintKeymap(tables.keymap, tables.compose);
        // Exactly one, so a defect that sets off a second complaint fails too. ASSERT stops here
        // because front() below needs an element; the message guards against the empty list for
        // the same reason.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems.front());
        EXPECT_NE(problems.front().find(trap.problem), std::string::npos) << problems.front();
    }
}

TEST(KeymapCheck, BuiltinTablesWrittenAsFileAreClean)
{
    TempDir dir;
    const std::string path = dir.file("us.vmap");
    ASSERT_TRUE(writeTables(path, Tables{}));
    // Linted in memory as well as through the file, so a failure shows whether the tables or the
    // way through the file is at fault.
    EXPECT_TRUE(lintKeymap(Tables{}.keymap, Tables{}.compose).empty());
    EXPECT_EQ(checkCommand(path.c_str()), 0);
}

TEST(KeymapCheck, CommandFailsOnATrapAndOnAFileThePluginRefuses)
{
    TempDir dir;
    Tables trapped;
    trapCases[0].craft(trapped);
    const std::string trappedPath = dir.file("trapped.vmap");
    ASSERT_TRUE(writeTables(trappedPath, trapped));
    {
        // The inner block gives std::cout back before the refused file is checked.
        CapturedOutput output;
        EXPECT_EQ(checkCommand(trappedPath.c_str()), 1);
        // Comparing the end pins the summary as the last line, with "problem" in the singular for
        // one.
        EXPECT_TRUE(output.text().ends_with("is taken in its place\n1 problem\n")) << output.text();
    }

    // The verdict is the plugin's own warning, given once.
    const std::string refused = dir.write("refused.vmap", "VMAP");
    // Has to exist before checkCommand() runs to catch its warning. A count of 1 fails both when
    // the warning is missing and when it is repeated.
    LogCapture log;
    EXPECT_EQ(checkCommand(refused.c_str()), 1);
    EXPECT_EQ(log.count("is not a valid .vmap keymap file"), 1);
}

TEST(KeymapCheck, ADeadKeyWithoutCharacterIsALimitNotAProblem)
{
    TempDir dir;
    Tables tables;
    KeymapEntry &deadKey = tables.record(KEY_6, VKeymap::ModAltGrBit);
    // The test means something only while the built-in KEY_6 AltGr record is a dead key, so that
    // is asserted before its character is taken away.
    ASSERT_TRUE(deadKey.flags & VKeymap::DeadKey);
    deadKey.unicode = VKeymap::NoCharacter;
    // The distance from the first record, plus 1 as check numbers them. Nothing is added to the
    // table in between, so the reference still points into it.
    const std::string number = std::to_string(&deadKey - tables.keymap.data() + 1);
    EXPECT_TRUE(lintKeymap(tables.keymap, tables.compose).empty());
    // The same table gives no problem from lintKeymap() and one entry here. The two lists are kept
    // apart so that a limit does not turn the command's result into a failure.
    const std::vector<std::string> limits = keymapLimits(tables.keymap);
    ASSERT_EQ(limits, std::vector<std::string>{"record " + number + " (KEY_6 AltGr) is a dead key without a "
                                               "character: with dead keys on, its press types nothing"});
    EXPECT_TRUE(keymapLimits(Tables{}.keymap).empty());

    const std::string path = dir.file("no-character.vmap");
    ASSERT_TRUE(writeTables(path, tables));
    CapturedOutput output;
    EXPECT_EQ(checkCommand(path.c_str()), 0);
    // The limit is printed after the file's path, yet the output still ends in "no problems" and
    // the command returns 0.
    EXPECT_NE(output.text().find(path + ": a limit of the format, not a problem: " + limits.front() + "\n"),
              std::string::npos)
        << output.text();
    EXPECT_TRUE(output.text().ends_with("\nno problems\n")) << output.text();
}

namespace {

using namespace VKeymap;

// One key's records in some order (and another key's among them), each with a
// character of its own, so that a posted event tells which record it came from.
struct OrderCase {
    const char *name;
    // Positions in this list are the record numbers used below, so moving a record changes the
    // expected pairs.
    std::vector<KeymapEntry> keymap;
    // The records that check calls never reached, numbered from 1, each with
    // the record it names as taken in its place.
    std::set<std::pair<int, int>> neverReached;
};

constexpr uint8_t None = 0;
constexpr uint8_t Shift = ModShiftBit;
constexpr uint8_t AltGr = ModAltGrBit;

// A KEY_Q record with the character as both its text and its key value. Flags default to 0, which
// makes it no Letter: Caps Lock then leaves its Shift as it is.
KeymapEntry q(char16_t character, uint8_t modifiers, uint8_t flags = 0)
{
    return {KEY_Q, uint16_t(character), uint32_t(character), modifiers, flags, 0};
}

// The pairs fit one rule. The search walks the key's records in order, keeping the latest plain
// record and the latest match, and stops once it has both. For x, y (AltGr), q (plain), z, w
// (AltGr) with AltGr held, y replaces x and q ends the search, so 1, 4 and 5 are lost to 2. Caps
// Lock inverts Shift for Letter records only: with AltGr held it makes a Letter AltGr record miss
// and a later one that is no Letter match.
const OrderCase orderCases[] = {
    {"two matches before the plain record: the later one is used",
     {q('x', AltGr), q('y', AltGr), q('q', None)}, {{1, 2}}},
    {"two matches after the plain record: the first one is used",
     {q('q', None), q('x', AltGr), q('y', AltGr)}, {{3, 2}}},
    {"a match on either side of the plain record: the one before it",
     {q('x', AltGr), q('q', None), q('y', AltGr)}, {{3, 1}}},
    {"duplicates on either side of the plain record",
     {q('x', AltGr), q('y', AltGr), q('q', None), q('z', AltGr), q('w', AltGr)}, {{1, 2}, {4, 2}, {5, 2}}},
    {"no plain record: the last match is used",
     {q('x', AltGr), q('y', AltGr)}, {{1, 2}}},
    {"plain records twice: the first for none held, the last where nothing matches",
     {q('q', None), q('p', None), q('Q', Shift)}, {}},
    {"plain records twice with a match between them",
     {q('q', None), q('Q', Shift), q('p', None)}, {}},
    {"another key's records in between do not count",
     {q('x', AltGr), {KEY_W, 'w', 'W', None, 0, 0}, q('q', None), q('y', AltGr)}, {{4, 1}}},
    {"a Letter record under Caps Lock and the Shift one before it shadow a later Shift record",
     {q('q', None, Letter), q('Q', Shift, Letter), q('S', Shift)}, {{3, 2}}},
    {"a Letter and a record of the same modifiers: Caps Lock reaches the second",
     {q('q', None, Letter), q('x', AltGr, Letter), q('y', AltGr)}, {}},
    {"Caps Lock typing a capital on both AltGr levels",
     {q('q', None, Letter), q('Q', Shift, Letter), q('E', Shift | AltGr), q('e', AltGr, Letter), q('F', AltGr)}, {}},
    {"the language lock inverts AltGr for every record",
     {q('q', None, Letter), q('x', AltGr, Letter), q('X', Shift | AltGr, Letter), q('z', AltGr, Letter)},
     {{4, 2}}},
};

// check's verdict: the records it calls never reached, with the one it names.
std::set<std::pair<int, int>> neverReachedByCheck(const std::vector<KeymapEntry> &keymap)
{
    std::set<std::pair<int, int>> found;
    // These small tables also draw other complaints, such as having too few records, so only the
    // never reached lines are read.
    for (const std::string &problem : lintKeymap(keymap, {})) {
        int record = 0;
        int shadow = 0;
        if (problem.find(" is never reached: ") == std::string::npos)
            continue;
        EXPECT_EQ(std::sscanf(problem.c_str(), "record %d (", &record), 1) << problem;
        // The first ": " is the one after "never reached", so the number behind it is the record
        // taken instead. This holds because no groups are passed: a group's name would put an
        // earlier ": " in the line.
        EXPECT_EQ(std::sscanf(problem.c_str() + problem.find(": ") + 2, "record %d (", &shadow), 1) << problem;
        found.insert({record, shadow});
    }
    return found;
}

// The records (numbered from 1) whose character the translator posts in some
// state: every key code of the table pressed with every held modifier value,
// Caps Lock off and on, the language lock off and on.
std::set<int> postedByTheTranslator(const std::vector<KeymapEntry> &keymap)
{
    // Drops what earlier tests left queued, which would otherwise reach the new receiver and count
    // as posted here.
    VFrameworkQueue::discard();
    RecordingReceiver receiver;
    VKeyTranslator translator;
    translator.setTables(keymap.data(), int32_t(keymap.size()), nullptr, 0);
    std::set<uint16_t> keycodes;
    for (const KeymapEntry &record : keymap)
        keycodes.insert(record.keycode);
    std::set<int> posted;
    for (const uint16_t keycode : keycodes) {
        // Bit 0 is Caps Lock and bit 1 the language lock, so 0 to 3 covers the four combinations.
        for (int locks = 0; locks < 4; ++locks) {
            // An int, because a uint8_t counter would wrap from 255 to 0 and never end the loop.
            // With the four lock states this makes 1024 presses for each key code.
            for (int held = 0; held < 256; ++held) {
                // The state is set whole before each press, so nothing carries over from the press
                // before and no releases are needed.
                translator.keyState = {.modifierState = uint8_t(held),
                                       .locks = (locks & 1) ? VKeyState::Locks{VKeyState::Lock::Caps}
                                                            : VKeyState::Locks{},
                                       .languageLock = (locks & 2) != 0};
                receiver.clear();
                translator.translateKey(keycode, true, false);
                // The press only queues its event; the flush delivers it, so it must come before
                // keyEvents() is read.
                RecordingReceiver::flush();
                for (const VKeyEventRecord &event : receiver.keyEvents()) {
                    // Finds the record by its character, which works only because the caller
                    // asserts that no two records share one. An event without text matches no
                    // record and fails the expectation below.
                    const auto record = std::find_if(keymap.begin(), keymap.end(), [&](const KeymapEntry &r) {
                        return r.keycode == keycode && !event.text.isEmpty() && r.unicode == event.text.at(0);
                    });
                    EXPECT_NE(record, keymap.end()) << "key " << keycode << " held " << held;
                    // EXPECT lets the loop go on, so this keeps a failed search from adding a
                    // number past the table's end.
                    if (record != keymap.end())
                        posted.insert(int(record - keymap.begin()) + 1);
                }
            }
        }
    }
    // Leaves the queue empty for the next order case and for later tests.
    VFrameworkQueue::discard();
    return posted;
}

} // namespace

TEST(KeymapCheck, NeverReachedIsWhatTheTranslatorNeverPosts)
{
    for (const OrderCase &order : orderCases) {
        SCOPED_TRACE(order.name);
        std::set<char16_t> characters;
        for (const KeymapEntry &record : order.keymap)
            characters.insert(record.unicode);
        // Counted through a set, where a repeated character would leave fewer entries than
        // records.
        ASSERT_EQ(characters.size(), order.keymap.size()) << "a character of its own for every record";

        const std::set<std::pair<int, int>> verdict = neverReachedByCheck(order.keymap);
        EXPECT_EQ(verdict, order.neverReached);
        // What check did not name, out of all the records. With five records and the pairs 1, 4
        // and 5 lost to 2, this leaves 2 and 3.
        std::set<int> reachable;
        for (int record = 1; record <= int(order.keymap.size()); ++record)
            reachable.insert(record);
        for (const auto &[record, shadow] : verdict)
            reachable.erase(record);
        // Equality works both ways: it fails when check condemns a record the translator posts,
        // and when check stays silent about one it never posts.
        EXPECT_EQ(postedByTheTranslator(order.keymap), reachable);
    }
}

namespace {

// us and ru switched with Alt+Shift, as from-xkb makes them, and where each
// group begins in the records.
struct GroupTables {
    // All groups lie end to end in this one table; only the counts in groups tell where each
    // begins.
    std::vector<KeymapEntry> keymap;
    std::vector<ComposeEntry> compose;
    std::vector<VKeymapFileGroup> groups;

    KeymapEntry &record(size_t group, uint16_t keycode, uint8_t modifiers)
    {
        // The counts of the groups before it give the start: group 0 starts at 0, group 1 at
        // groups[0].count.
        size_t first = 0;
        for (size_t g = 0; g < group; ++g)
            first += groups[g].count;
        // The search runs on to the end of the table, so the record has to exist in the group
        // asked for.
        return *std::find_if(keymap.begin() + long(first), keymap.end(), [&](const KeymapEntry &e) {
            return e.keycode == keycode && e.modifiers == modifiers;
        });
    }
    // Counts through the whole table, not within the group. The record must be an element of this
    // keymap, not a copy, as the number comes from its address.
    std::string number(const KeymapEntry &record) const { return std::to_string(&record - keymap.data() + 1); }
};

GroupTables usRu()
{
    // The order of the layouts fixes the indexes the traps use: 0 is us, 1 is ru.
    std::optional<ConvertedKeymap> converted =
        convertXkbLayout({.layout = "us,ru", .options = "grp:alt_shift_toggle"});
    EXPECT_TRUE(converted);
    return {converted->keymap, converted->composeTable, converted->groups};
}

struct GroupTrapCase {
    const char *name;
    // Returns the complete line, since the record's number is known only once the tables are
    // converted.
    std::function<std::string(GroupTables &)> craft;  // gives the one problem expected
};

const GroupTrapCase groupTrapCases[] = {
    {"a switch key's record without the flag",
     [](GroupTables &t) {
         KeymapEntry &shift = t.record(1, KEY_LEFTSHIFT, 0);
         // The cast is there because ~ works on int. Only this one bit is cleared; the record's
         // other flags stay.
         shift.flags &= uint8_t(~GroupSwitch);
         return "ru: record " + t.number(shift) + " (KEY_LEFTSHIFT none) lacks GroupSwitch, which every record of a "
                "key that switches groups needs: its event would not follow the switch";
     }},
    {"a switch to the group it is in",
     [](GroupTables &t) {
         KeymapEntry &shift = t.record(0, KEY_LEFTSHIFT, ModAltBit);
         // With two groups, two steps on from us lead back to us.
         shift.special = GroupSwitchValue::LockNext | 2;
         return "us: record " + t.number(shift) + " (KEY_LEFTSHIFT Alt) switches to the group it is in";
     }},
    {"no switch",
     [](GroupTables &t) {
         KeymapEntry &shift = t.record(0, KEY_LEFTSHIFT, ModAltBit);
         shift.special = 0x0501;
         return "us: record " + t.number(shift) + " (KEY_LEFTSHIFT Alt) has special 0x0501, which is no group switch";
     }},
    {"Super that no key holds",
     [](GroupTables &t) {
         // Space switches groups in ru below, so its us record needs the flag as well. Without it
         // the missing GroupSwitch would be reported as a second problem.
         t.record(0, KEY_SPACE, 0).flags |= GroupSwitch;
         KeymapEntry &space = t.record(1, KEY_SPACE, 0);
         space.flags |= GroupSwitch;
         space.special = GroupSwitchValue::OnlyWithSuper | GroupSwitchValue::LockNext | 1;
         return "ru: record " + t.number(space)
              + " (KEY_SPACE none) switches only with Super held, and no key of the group holds Super";
     }},
};

} // namespace

TEST(KeymapCheck, ConvertedGroupsAreCleanAndEachSwitchTrapIsFoundAlone)
{
    const GroupTables clean = usRu();
    // The traps reach into group 1, so the test stops here unless both groups were made.
    ASSERT_EQ(clean.groups.size(), 2u);
    EXPECT_EQ(lintKeymap(clean.keymap, clean.compose, clean.groups), std::vector<std::string>{});
    for (const GroupTrapCase &trap : groupTrapCases) {
        SCOPED_TRACE(trap.name);
        // A copy for each case, so one trap's change is not still there for the next.
        GroupTables tables = clean;
        // A statement of its own, because craft() changes the tables and has to finish before they
        // are linted.
        const std::string expected = trap.craft(tables);
        EXPECT_EQ(lintKeymap(tables.keymap, tables.compose, tables.groups), std::vector<std::string>{expected});
    }
}

TEST(KeymapCheck, EachGroupIsLintedAloneUnderItsName)
{
    GroupTables tables = usRu();
    // A duplicate at the end of the second group: its number counts the first group's records.
    tables.keymap.push_back({KEY_A, u'x', 'X', ModShiftBit, Letter, 0});
    // The groups' counts have to add up to the table's size, and this makes the appended record
    // part of ru.
    ++tables.groups[1].count;
    const std::string number = std::to_string(tables.keymap.size());
    const std::vector<std::string> problems = lintKeymap(tables.keymap, tables.compose, tables.groups);
    ASSERT_EQ(problems.size(), 1u);
    // Only the start is compared, leaving open which record shadows the duplicate. Had the groups
    // been numbered separately, the number here would be smaller.
    EXPECT_TRUE(problems[0].starts_with("ru: record " + number + " (KEY_A Shift) is never reached: record "))
        << problems[0];
    // Read as one table the groups' records of one key code shadow each other.
    EXPECT_GT(lintKeymap(tables.keymap, tables.compose).size(), 1u);
}
