// keyview on an emulated keyboard with a keymap of layout groups: each switch
// is shown where it happened among the key events, however the records
// reach the plugin, and the group LED follows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "keyview_process.h"
#include "one_keyboard_fixture.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vkeymap.h"
#include "vkeymapfile.h"
#include "vnamespace.h"

namespace {

class KeyviewGroups : public KeyviewOnOneKeyboard<> {
protected:
    // Key records, each followed by a report, all written at once: the plugin
    // may read them in one batch.
    void writeAtOnce(const std::vector<std::pair<uint16_t, int32_t>> &keys)
    {
        std::vector<input_event> records;
        for (const auto &[code, value] : keys) {
            records.push_back(makeInputEvent(EV_KEY, code, value));
            records.push_back(makeInputEvent(EV_SYN, SYN_REPORT, 0));
        }
        keyboard.writeRecords(records);
    }
};

void expectLines(const std::vector<std::string> &lines, const std::vector<std::string> &expected)
{
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i;
}

TEST_F(KeyviewGroups, TheShippedUsRuSwitchesWithAltShiftAndEachSwitchIsShown)
{
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0:keymap=us,ru", "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), "keyview: watching; Ctrl+Alt+Backspace or Ctrl+C ends") << keyview.standardError();
    ASSERT_EQ(keyview.readLine(), "keyboards attached: 1");

    writeAtOnce({{KEY_D, 1}, {KEY_D, 0}, {KEY_LEFTALT, 1}, {KEY_LEFTSHIFT, 1}, {KEY_LEFTSHIFT, 0}, {KEY_LEFTALT, 0},
                 {KEY_D, 1}, {KEY_D, 0}, {KEY_LEFTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0}, {KEY_LEFTCTRL, 0},
                 {KEY_LEFTSHIFT, 1}, {KEY_LEFTALT, 1}, {KEY_LEFTALT, 0}, {KEY_LEFTSHIFT, 0}, {KEY_D, 1}});
    keyboard.key(KEY_LEFTCTRL, 1);
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_BACKSPACE, 1);

    expectLines(keyview.readAllLines(),
                {
                    R"(press   D               "d"     scan 40   KEY_D (32)          -                   | d)",
                    R"(release D               "d"     scan 40   KEY_D (32)          -)",
                    R"(modifiers now Alt)",
                    R"(press   Alt                     scan 64   KEY_LEFTALT (56)    -)",
                    R"(press   unknown                 scan 50   KEY_LEFTSHIFT (42)  Alt)",
                    R"(layout now ru)",
                    R"(release unknown                 scan 50   KEY_LEFTSHIFT (42)  Alt)",
                    R"(modifiers now -)",
                    R"(release Alt                     scan 64   KEY_LEFTALT (56)    Alt)",
                    R"(press   В               "в"     scan 40   KEY_D (32)          -                   | dв)",
                    R"(release В               "в"     scan 40   KEY_D (32)          -)",
                    R"(modifiers now Control)",
                    R"(press   Control                 scan 37   KEY_LEFTCTRL (29)   -)",
                    // The shortcut is the us letter's, as in the first group.
                    R"(press   C               "с"     scan 54   KEY_C (46)          Control             | dвс)",
                    R"(release C               "с"     scan 54   KEY_C (46)          Control)",
                    R"(modifiers now -)",
                    R"(release Control                 scan 37   KEY_LEFTCTRL (29)   Control)",
                    R"(modifiers now Shift)",
                    R"(press   Shift                   scan 50   KEY_LEFTSHIFT (42)  -)",
                    R"(press   unknown                 scan 64   KEY_LEFTALT (56)    Shift)",
                    R"(layout now us)",
                    R"(release unknown                 scan 64   KEY_LEFTALT (56)    Shift)",
                    R"(modifiers now -)",
                    R"(release Shift                   scan 50   KEY_LEFTSHIFT (42)  Shift)",
                    R"(press   D               "d"     scan 40   KEY_D (32)          -                   | dвсd)",
                    R"(modifiers now Control)",
                    R"(press   Control                 scan 37   KEY_LEFTCTRL (29)   -)",
                    R"(modifiers now Control+Alt)",
                    R"(press   Alt                     scan 64   KEY_LEFTALT (56)    Control)",
                    R"(quit requested)",
                    R"(typed: "dвсd")",
                });
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
    EXPECT_EQ(keyview.standardError(), "") << "the handler's own lines are not shown without --debug";
}

// A hand-made keymap of two groups whose LED is Scroll Lock's.
std::string writeLedKeymap(const TempDir &dir)
{
    using namespace VKeymap;
    const auto group = [](char16_t letter) -> std::vector<KeymapEntry> {
        return {
            {KEY_A, letter, letter, 0, Letter, 0},
            {KEY_LEFTALT, NoCharacter, Vt::Key_Alt, 0, uint8_t(Modifier | GroupSwitch), ModAltBit},
            {KEY_LEFTALT, NoCharacter, Vt::Key_unknown, ModShiftBit, GroupSwitch, GroupSwitchValue::LockNext | 1},
            {KEY_LEFTSHIFT, NoCharacter, Vt::Key_Shift, 0, Modifier, ModShiftBit},
        };
    };
    std::vector<KeymapEntry> records = group(u'a');
    const std::vector<KeymapEntry> ru = group(u'ф');
    records.insert(records.end(), ru.begin(), ru.end());
    const std::string path = dir.file("leds.vmap");
    EXPECT_TRUE(writeGroupedKeymapFile(VString(path), records.data(), uint32_t(records.size()), nullptr, 0,
                                       {{"us", uint32_t(ru.size())}, {"ru", uint32_t(ru.size())}}, LED_SCROLLL));
    return path;
}

TEST_F(KeyviewGroups, JsonHasAGroupObjectAfterTheSwitchAndTheLedShowsTheGroup)
{
    const TempDir dir;
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0:keymap=" + writeLedKeymap(dir), "--json",
                            "--exit-after", "500"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), R"({"event":"deviceCount","type":2,"count":1})") << keyview.standardError();

    writeAtOnce({{KEY_LEFTSHIFT, 1}, {KEY_LEFTALT, 1}, {KEY_LEFTALT, 0}, {KEY_LEFTSHIFT, 0}, {KEY_A, 1}});
    std::vector<std::string> lines;
    while (const std::optional<std::string> line = keyview.readLine()) {
        lines.push_back(*line);
        if (line->find("\"text\":\"ф\"") != std::string::npos)
            break;
    }
    EXPECT_TRUE(keyboard.isLit(LED_SCROLLL));
    const auto group = std::find(lines.begin(), lines.end(), R"({"event":"group","index":1,"name":"ru"})");
    ASSERT_NE(group, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_NE(group, lines.begin());
    EXPECT_NE(group[-1].find(R"("type":6,"key":33554431,)"), std::string::npos) << "after the switch key's press";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.find("\"group\"") != std::string::npos; }),
              1);

    writeAtOnce({{KEY_A, 0}, {KEY_LEFTSHIFT, 1}, {KEY_LEFTALT, 1}});
    const std::vector<std::string> rest = keyview.readAllLines();
    EXPECT_NE(std::find(rest.begin(), rest.end(), R"({"event":"group","index":0,"name":"us"})"), rest.end())
        << ::testing::PrintToString(rest);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
    EXPECT_FALSE(keyboard.isLit(LED_SCROLLL));
}

} // namespace
