// Translation with layout groups: the GroupSwitch records of the active
// group's table switch groups on a press (a lock, or a group held with the
// key), keys held as switches keep their repeats and release, and the lookup
// reads the active group's table. Small tables of us and ru letters on KEY_A,
// with switch keys as XKB's group options place them.

#include "translate_fixture.h"

namespace translate_test {
namespace {

using namespace VKeymap;
using namespace VKeymap::GroupSwitchValue;

constexpr uint16_t Switch = GroupSwitch;
constexpr VKeyTranslator::KeyAction toGroup(int group)
{
    return VKeyTranslator::KeyAction(VKeyTranslator::GroupChanged + group);
}

// A modifier key that is a switch under other modifiers: all its records carry GroupSwitch.
std::vector<KeymapEntry> modifierSwitch(uint16_t keycode, uint32_t key, uint8_t holds, uint8_t switchesUnder,
                                        uint16_t special = LockNext | 1)
{
    return {{keycode, NoCharacter, key, 0, uint8_t(Modifier | Switch), holds},
            {keycode, NoCharacter, Vt::Key_unknown, switchesUnder, Switch, special}};
}

// KEY_A of one group: plain, Shift, Control (the us letter A), Alt and AltGr.
std::vector<KeymapEntry> letterKey(char16_t lower, char16_t upper, char16_t altGr)
{
    return {{KEY_A, lower, upper, 0, Letter, 0},
            {KEY_A, upper, upper, ModShiftBit, Letter, 0},
            {KEY_A, altGr, altGr, ModAltGrBit, 0, 0},
            {KEY_A, lower, 0x04000041, ModControlBit, Letter, 0},
            {KEY_A, lower, 0x08000041, ModAltBit, Letter, 0}};
}

std::vector<KeymapEntry> operator+(std::vector<KeymapEntry> a, const std::vector<KeymapEntry> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<KeymapEntry> altShiftToggle =
    modifierSwitch(KEY_LEFTSHIFT, Vt::Key_Shift, ModShiftBit, ModAltBit)
    + modifierSwitch(KEY_LEFTALT, Vt::Key_Alt, ModAltBit, ModShiftBit)
    + std::vector<KeymapEntry>{{KEY_LEFTCTRL, NoCharacter, Vt::Key_Control, 0, Modifier, ModControlBit},
                               {KEY_CAPSLOCK, NoCharacter, Vt::Key_CapsLock, 0, 0, 0},
                               {KEY_RIGHTALT, NoCharacter, Vt::Key_AltGr, 0, Modifier, ModAltGrBit},
                               {KEY_APOSTROPHE, 0x00b4, Vt::Key_Dead_Acute, 0, DeadKey, 0}};
// Both Shift keys together switch: each one is a switch under Shift.
const std::vector<KeymapEntry> shiftsToggle = modifierSwitch(KEY_LEFTSHIFT, Vt::Key_Shift, ModShiftBit, ModShiftBit)
                                            + modifierSwitch(KEY_RIGHTSHIFT, Vt::Key_Shift, ModShiftBit, ModShiftBit);
// Menu held: the other group (SetWhileHeld); Win held, Space: the other group (a lock).
const std::vector<KeymapEntry> heldAndSuper = {
    {KEY_COMPOSE, NoCharacter, Vt::Key_unknown, 0, Switch, SetWhileHeld | 1},
    {KEY_LEFTMETA, NoCharacter, Vt::Key_unknown, 0, Switch, HoldsSuper},
    {KEY_SPACE, ' ', ' ', 0, Switch, OnlyWithSuper | LockNext | 1},
};

const std::vector<KeymapEntry> usKeys = letterKey(u'a', u'A', u'æ');
const std::vector<KeymapEntry> ruKeys = letterKey(u'ф', u'Ф', u'ѳ');

class GroupsTest : public TranslatorTest {
protected:
    void useGroups(const std::vector<KeymapEntry> &switches)
    {
        m_us = switches + usKeys;
        m_ru = switches + ruKeys;
        const VKeyTranslator::GroupTable groups[] = {{m_us.data(), int32_t(m_us.size())},
                                                     {m_ru.data(), int32_t(m_ru.size())}};
        m_compose = {{0x00b4, u'a', u'á'}};
        translator.setGroupTables(groups, m_compose.data(), int32_t(m_compose.size()));
    }

    std::vector<KeymapEntry> m_us, m_ru;
    std::vector<ComposeEntry> m_compose;
};

const auto Unknown = Vt::Key_unknown;

TEST_F(GroupsTest, AltThenShiftSwitchesAndTheOtherGroupTypes)
{
    useGroups(altShiftToggle);
    run({
        {KEY_A, 1, posts('A', 0, u'a')},
        {KEY_LEFTALT, 1, posts(Vt::Key_Alt)},
        // The switch key posts the unknown key, holds no Shift, and says where it went.
        {KEY_LEFTSHIFT, 1, posts(Unknown, Alt), toGroup(1)},
        // Tapped while the chord is held: Alt with the ru letter, the us letter as its key.
        {KEY_A, 1, posts(0x41, Alt, u'ф')},
        {KEY_A, 0, posts(0x41, Alt, u'ф')},
        {KEY_LEFTSHIFT, 0, posts(Unknown, Alt)},
        {KEY_LEFTALT, 0, posts(Vt::Key_Alt, Alt)},
        {KEY_A, 1, posts(0x424, 0, u'ф')},
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_A, 1, posts(0x424, Shift, u'Ф')},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        // Control shortcuts post the us letter in every group.
        {KEY_LEFTCTRL, 1, posts(Vt::Key_Control)},
        {KEY_A, 1, posts('A', Control, u'ф')},
        {KEY_LEFTCTRL, 0, posts(Vt::Key_Control, Control)},
    });
    EXPECT_EQ(translator.activeGroup(), 1);
    EXPECT_EQ(translator.keymap(), m_ru.data());
}

TEST_F(GroupsTest, ShiftThenAltSwitchesTooAndShiftStaysHeld)
{
    useGroups(altShiftToggle);
    run({
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_LEFTALT, 1, posts(Unknown, Shift), toGroup(1)},
        {KEY_A, 1, posts(0x424, Shift, u'Ф')},
        // Released first, the switch key gives back no Alt it never held.
        {KEY_LEFTALT, 0, posts(Unknown, Shift)},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        {KEY_A, 1, posts(0x424, 0, u'ф')},
    });
    EXPECT_EQ(translator.keyState.modifierState, 0);
}

TEST_F(GroupsTest, SwitchingTwiceComesBackAndRepeatsSwitchNothing)
{
    useGroups(altShiftToggle);
    run({
        {KEY_LEFTALT, 1, posts(Vt::Key_Alt)},
        {KEY_LEFTSHIFT, 1, posts(Unknown, Alt), toGroup(1)},
        {KEY_LEFTSHIFT, 2, posts(Unknown, Alt)},
        {KEY_LEFTSHIFT, 2, posts(Unknown, Alt)},
        {KEY_LEFTSHIFT, 0, posts(Unknown, Alt)},
        {KEY_LEFTSHIFT, 1, posts(Unknown, Alt), toGroup(0)},
        {KEY_LEFTSHIFT, 0, posts(Unknown, Alt)},
        {KEY_LEFTALT, 0, posts(Vt::Key_Alt, Alt)},
        {KEY_A, 1, posts('A', 0, u'a')},
    });
}

TEST_F(GroupsTest, CapsLockAndTheLanguageLockActInTheActiveGroup)
{
    useGroups(altShiftToggle);
    translator.setKeyState({.lockedGroup = 1});
    run({
        {KEY_CAPSLOCK, 1, posts(Vt::Key_CapsLock), VKeyTranslator::CapsOn},
        {KEY_CAPSLOCK, 0, posts(Vt::Key_CapsLock)},
        {KEY_A, 1, posts(0x424, Shift, u'Ф')},
    });
    translator.setKeyState({.languageLock = true, .lockedGroup = 1});
    run({{KEY_A, 1, posts(0x473, 0, u'ѳ')}});
}

TEST_F(GroupsTest, BothShiftKeysSwitchAndTheFirstStillHoldsShift)
{
    useGroups(shiftsToggle);
    run({
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_RIGHTSHIFT, 1, posts(Unknown, Shift), toGroup(1)},
        {KEY_RIGHTSHIFT, 0, posts(Unknown, Shift)},
        {KEY_A, 1, posts(0x424, Shift, u'Ф')},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        {KEY_A, 1, posts(0x424, 0, u'ф')},
        // The other way round: the first key's release gives Shift back although it is now a switch.
        {KEY_RIGHTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_LEFTSHIFT, 1, posts(Unknown, Shift), toGroup(0)},
        {KEY_RIGHTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        {KEY_A, 1, posts('A', 0, u'a')},
        {KEY_LEFTSHIFT, 0, posts(Unknown)},
    });
    EXPECT_EQ(translator.keyState.modifierState, 0);
    EXPECT_EQ(translator.keyState.heldSwitchCount, 0);
}

// A key whose plain record lacks the flag (a keymap made by hand; check
// names such keys) releases through the short way and stays held as a
// switch: its next press that takes the whole way makes up for the release.
TEST_F(GroupsTest, AReleaseThatMissedTheSwitchIsMadeUpForAtTheNextPress)
{
    std::vector<KeymapEntry> switches = shiftsToggle;
    for (KeymapEntry &record : switches)
        if (record.modifiers == 0)
            record.flags &= uint8_t(~GroupSwitch);
    useGroups(switches);
    run({
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_RIGHTSHIFT, 1, posts(Unknown, Shift), toGroup(1)},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        {KEY_RIGHTSHIFT, 0, posts(Vt::Key_Shift)},
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_RIGHTSHIFT, 1, posts(Unknown, Shift), toGroup(0)},
        {KEY_RIGHTSHIFT, 0, posts(Unknown, Shift)},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
    });
    EXPECT_EQ(translator.keyState.heldSwitchCount, 0);
    EXPECT_EQ(translator.keyState.modifierState, 0);
}

TEST_F(GroupsTest, AGroupHeldWithItsKeyEndsWithTheRelease)
{
    useGroups(heldAndSuper);
    run({
        {KEY_COMPOSE, 1, posts(Unknown), toGroup(1)},
        {KEY_A, 1, posts(0x424, 0, u'ф')},
        {KEY_COMPOSE, 2, posts(Unknown)},
        {KEY_COMPOSE, 0, posts(Unknown), toGroup(0)},
        {KEY_A, 1, posts('A', 0, u'a')},
    });
}

TEST_F(GroupsTest, SpaceSwitchesOnlyWithSuperHeld)
{
    useGroups(heldAndSuper);
    run({
        {KEY_SPACE, 1, posts(' ', 0, u' ')},
        {KEY_SPACE, 0, posts(' ', 0, u' ')},
        {KEY_LEFTMETA, 1, posts(Unknown)},
        {KEY_SPACE, 1, posts(Unknown), toGroup(1)},
        {KEY_SPACE, 0, posts(Unknown)},
        {KEY_A, 1, posts(0x424, 0, u'ф')},
        {KEY_LEFTMETA, 0, posts(Unknown)},
        {KEY_SPACE, 1, posts(' ', 0, u' ')},
        // Pressed before Super, Space stays a space to its release.
        {KEY_LEFTMETA, 1, posts(Unknown)},
        {KEY_SPACE, 0, posts(' ', 0, u' ')},
    });
}

TEST_F(GroupsTest, ADeadKeyWaitsAcrossASwitch)
{
    useGroups(altShiftToggle);
    translator.keyState.composeEnabled = true;
    run({
        {KEY_APOSTROPHE, 1, nothing()},
        {KEY_LEFTALT, 1, posts(Vt::Key_Alt)},
        {KEY_LEFTSHIFT, 1, posts(Unknown, Alt), toGroup(1)},
        {KEY_LEFTSHIFT, 0, posts(Unknown, Alt)},
        {KEY_LEFTALT, 0, posts(Vt::Key_Alt, Alt)},
        {KEY_LEFTALT, 1, posts(Vt::Key_Alt)},
        {KEY_LEFTSHIFT, 1, posts(Unknown, Alt), toGroup(0)},
        {KEY_LEFTSHIFT, 0, posts(Unknown, Alt)},
        {KEY_LEFTALT, 0, posts(Vt::Key_Alt, Alt)},
        {KEY_A, 1, posts(Unknown, 0, u'á')},
    });
}

TEST_F(GroupsTest, SetKeyStateChoosesTheGroupTheLookupReads)
{
    useGroups(altShiftToggle);
    EXPECT_EQ(translator.groupCount(), 2);
    translator.setKeyState({.lockedGroup = 1});
    EXPECT_EQ(translator.keymap(), m_ru.data());
    EXPECT_EQ(translator.keymapSize(), int32_t(m_ru.size()));
    // The locked group and the held ones add up, modulo the group count.
    translator.setKeyState({.lockedGroup = 1, .heldGroupShift = 1});
    EXPECT_EQ(translator.activeGroup(), 0);
    EXPECT_EQ(translator.keymap(), m_us.data());
    translator.setTables(m_ru.data(), int32_t(m_ru.size()), nullptr, 0);
    EXPECT_EQ(translator.groupCount(), 1);
    EXPECT_EQ(translator.activeGroup(), 0);
}

// Outside a keymap with groups the flag means nothing: a table that sets it
// everywhere types what the same table without it types, event by event.
TEST_F(GroupsTest, WithoutGroupsTheFlagChangesNothing)
{
    std::vector<KeymapEntry> flagged = altShiftToggle + heldAndSuper + usKeys;
    std::vector<KeymapEntry> clear = flagged;
    for (KeymapEntry &record : clear)
        record.flags &= uint8_t(~GroupSwitch);
    for (KeymapEntry &record : flagged)
        record.flags |= GroupSwitch;
    const std::vector<std::pair<uint16_t, int>> events = {
        {KEY_LEFTALT, 1}, {KEY_LEFTSHIFT, 1}, {KEY_A, 1},       {KEY_LEFTSHIFT, 2}, {KEY_LEFTSHIFT, 0},
        {KEY_LEFTALT, 0}, {KEY_LEFTMETA, 1},  {KEY_SPACE, 1},   {KEY_SPACE, 0},     {KEY_COMPOSE, 1},
        {KEY_A, 1},       {KEY_COMPOSE, 0},   {KEY_CAPSLOCK, 1}, {KEY_A, 1},        {KEY_LEFTMETA, 0},
    };
    const auto typed = [&](const std::vector<KeymapEntry> &table) {
        translator.setTables(table.data(), int32_t(table.size()), nullptr, 0);
        translator.setKeyState({});
        receiver.clear();
        std::vector<std::string> lines;
        for (const auto &[code, value] : events) {
            const auto action = translator.translateKey(code, value != 0, value == 2);
            lines.push_back("action " + std::to_string(action));
        }
        RecordingReceiver::flush();
        for (const VKeyEventRecord &event : receiver.keyEvents())
            lines.push_back(std::to_string(event.type) + " " + std::to_string(event.key) + " "
                            + std::to_string(event.modifiers) + " " + describeText(event.text));
        return lines;
    };
    EXPECT_EQ(typed(flagged), typed(clear));
}

} // namespace
} // namespace translate_test
