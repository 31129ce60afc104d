// vmaptool check: one crafted trap per case over the built-in tables, each
// found alone; the built-in tables themselves are clean.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "check.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "vkeymapfile.h"
#include "vnamespace.h"

using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;

namespace {

struct Tables {
    std::vector<KeymapEntry> keymap{std::begin(VKeymap::builtinKeymap), std::end(VKeymap::builtinKeymap)};
    std::vector<ComposeEntry> compose{VKeymap::builtinComposeTable,
                                      VKeymap::builtinComposeTable + VKeymap::BuiltinComposeTableSize};

    KeymapEntry &record(uint16_t keycode, uint8_t modifiers)
    {
        return *std::find_if(keymap.begin(), keymap.end(), [&](const KeymapEntry &e) {
            return e.keycode == keycode && e.modifiers == modifiers;
        });
    }
};

struct TrapCase {
    const char *name;
    std::function<void(Tables &)> craft;
    const char *problem;  // a part of the one line expected
};

const TrapCase trapCases[] = {
    {"duplicate appended",
     [](Tables &t) { t.keymap.push_back({KEY_A, 'q', 'Q', 0x00, VKeymap::Letter, 0}); },
     "record 613 (KEY_A none) is never reached: record "},
    {"no Shift modifier",
     [](Tables &t) {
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
         t.keymap = {{KEY_ESC, VKeymap::NoCharacter, Vt::Key_Escape, 0, 0, 0},
                     {KEY_A, 'a', 'A', 0, VKeymap::Letter, 0},
                     {KEY_LEFTSHIFT, VKeymap::NoCharacter, Vt::Key_Shift, 0, VKeymap::Modifier, VKeymap::ModShiftBit}};
         t.compose.clear();
     },
     "3 keymap records, much fewer than a full layout (612 built in): the file replaces the built-in tables whole"},
};

bool writeTables(const std::string &path, const Tables &tables)
{
    return writeKeymapFile(VString::fromLocal8Bit(path), tables.keymap.data(), uint32_t(tables.keymap.size()),
                           tables.compose.data(), uint32_t(tables.compose.size()));
}

} // namespace

TEST(KeymapCheck, EachTrapIsFoundAlone)
{
    for (const TrapCase &trap : trapCases) {
        SCOPED_TRACE(trap.name);
        Tables tables;
        trap.craft(tables);
        const std::vector<std::string> problems = lintKeymap(tables.keymap, tables.compose);
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems.front());
        EXPECT_NE(problems.front().find(trap.problem), std::string::npos) << problems.front();
    }
}

TEST(KeymapCheck, BuiltinTablesWrittenAsFileAreClean)
{
    TempDir dir;
    const std::string path = dir.file("us.vmap");
    ASSERT_TRUE(writeTables(path, Tables{}));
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
    EXPECT_EQ(checkCommand(trappedPath.c_str()), 1);

    // The verdict is the plugin's own warning, given once.
    const std::string refused = dir.write("refused.vmap", "VMAP");
    LogCapture log;
    EXPECT_EQ(checkCommand(refused.c_str()), 1);
    EXPECT_EQ(log.count("is not a valid .vmap keymap file"), 1);
}
