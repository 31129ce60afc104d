// Layouts switched by XKB's group options, converted by from-xkb and typed
// press by press through our translator beside libxkbcommon's xkb_state for
// the same names: after every key event the two agree on the active group
// and the Shift, Control and Alt held, and on the group LED; every press
// types the same text and key. Shortcuts, with Control or Alt, post the
// first layout's Latin letter, as the built-in keymap posts the US one, and
// their text is the one the key types alone (as the built-in keymap's), so
// for them only the key is held against XKB's.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <string>
#include <vector>

#include "from_xkb.h"
#include "recording_receiver.h"
#include "vframeworkqueue.h"
#include "vkeytranslator.h"
#include "vnamespace.h"
#include "xkb_framework_keys.h"
#include "xkb_system.h"

namespace {

using namespace VKeymap;

// A key event: code and value (1 press, 0 release).
struct Event {
    uint16_t code;
    int value;
};
using Events = std::vector<Event>;

Events operator+(Events a, const Events &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The keys pressed in order and released in reverse.
Events chord(std::initializer_list<uint16_t> keys)
{
    Events events;
    for (const uint16_t key : keys)
        events.push_back({key, 1});
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        events.push_back({*key, 0});
    return events;
}
Events tap(uint16_t key) { return chord({key}); }
Events taps(std::initializer_list<uint16_t> keys)
{
    Events events;
    for (const uint16_t key : keys)
        events = events + tap(key);
    return events;
}

// One option: its switching chord and the keys that turn Caps Lock on.
struct Option {
    const char *name;
    std::vector<uint16_t> keys;
    std::vector<uint16_t> capsLock = {KEY_CAPSLOCK};
};

Events pressAll(const std::vector<uint16_t> &keys)
{
    Events events;
    for (const uint16_t key : keys)
        events.push_back({key, 1});
    return events;
}
Events releaseAll(const std::vector<uint16_t> &keys, bool inPressOrder = false)
{
    Events events;
    for (size_t i = 0; i < keys.size(); ++i)
        events.push_back({keys[inPressOrder ? i : keys.size() - 1 - i], 0});
    return events;
}
Events switchWith(const Option &option) { return pressAll(option.keys) + releaseAll(option.keys); }

const Option options[] = {
    {"grp:alt_shift_toggle", {KEY_LEFTALT, KEY_LEFTSHIFT}},
    {"grp:ctrl_shift_toggle", {KEY_LEFTCTRL, KEY_LEFTSHIFT}},
    {"grp:caps_toggle", {KEY_CAPSLOCK}, {KEY_LEFTSHIFT, KEY_CAPSLOCK}},
    {"grp:win_space_toggle", {KEY_LEFTMETA, KEY_SPACE}},
    {"grp:shifts_toggle", {KEY_LEFTSHIFT, KEY_RIGHTSHIFT}},
    {"grp:alt_space_toggle", {KEY_LEFTALT, KEY_SPACE}},
    {"grp:menu_toggle", {KEY_COMPOSE}},
    {"grp:lalt_toggle", {KEY_LEFTALT}},
    {"grp:toggle", {KEY_RIGHTALT}},
    {"grp:ctrl_alt_toggle", {KEY_LEFTCTRL, KEY_LEFTALT}},
    {"grp:alt_caps_toggle", {KEY_LEFTALT, KEY_CAPSLOCK}},
    {"grp:alt_shift_toggle,grp_led:scroll", {KEY_LEFTALT, KEY_LEFTSHIFT}},
    {"grp:caps_toggle,grp_led:caps", {KEY_CAPSLOCK}, {KEY_LEFTSHIFT, KEY_CAPSLOCK}},
    {"grp:alt_caps_toggle,grp_led:num", {KEY_LEFTALT, KEY_CAPSLOCK}},
    // A group held with the key (Right Alt), where the others lock one.
    {"grp:switch", {KEY_RIGHTALT}},
};

struct Sequence {
    const char *name;
    Events (*events)(const Option &option);
};

const Sequence sequences[] = {
    {"SwitchAndType",
     [](const Option &o) {
         return taps({KEY_A, KEY_F}) + switchWith(o) + taps({KEY_A, KEY_F, KEY_C})
              + chord({KEY_LEFTSHIFT, KEY_F});
     }},
    {"SwitchTwice", [](const Option &o) { return switchWith(o) + tap(KEY_F) + switchWith(o) + tap(KEY_F); }},
    {"CapsLockInTheSecondGroup",
     [](const Option &o) {
         return switchWith(o) + pressAll(o.capsLock) + releaseAll(o.capsLock) + taps({KEY_F, KEY_LEFTBRACE})
              + chord({KEY_LEFTSHIFT, KEY_F}) + pressAll(o.capsLock) + releaseAll(o.capsLock) + tap(KEY_F);
     }},
    {"ShortcutsInTheSecondGroup",
     [](const Option &o) {
         return switchWith(o) + chord({KEY_LEFTCTRL, KEY_C}) + chord({KEY_LEFTALT, KEY_F})
              + chord({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_T}) + chord({KEY_RIGHTCTRL, KEY_Z});
     }},
    // Each key of the chord alone keeps its own use, in either group. Caps
    // Lock is tapped: XKB turns it off on the release of its key, the
    // translator (as for the built-in keymap) on the press.
    {"TheChordsKeysKeepTheirShortcuts",
     [](const Option &o) {
         Events events;
         for (int round = 0; round < 2; ++round) {
             for (const uint16_t key : o.keys) {
                 if (key == KEY_CAPSLOCK)
                     events = events + taps({key, KEY_F, key, KEY_F});
                 else
                     events = events + chord({key, KEY_F}) + chord({key, KEY_SPACE}) + chord({key, KEY_TAB});
             }
             events = events + switchWith(o);
         }
         return events;
     }},
    {"KeysTappedWhileTheChordIsHeld",
     [](const Option &o) {
         return pressAll(o.keys) + taps({KEY_F, KEY_A}) + releaseAll(o.keys) + tap(KEY_F) + pressAll(o.keys)
              + tap(KEY_F) + releaseAll(o.keys, true) + taps({KEY_F, KEY_A}) + chord({KEY_LEFTSHIFT, KEY_F})
              + chord({KEY_RIGHTSHIFT, KEY_F}) + chord({KEY_LEFTALT, KEY_F}) + chord({KEY_LEFTCTRL, KEY_F});
     }},
    {"TheChordInTheOtherOrder",
     [](const Option &o) {
         const std::vector<uint16_t> reversed(o.keys.rbegin(), o.keys.rend());
         return pressAll(reversed) + tap(KEY_F) + releaseAll(reversed) + tap(KEY_F) + pressAll(reversed)
              + releaseAll(reversed, true) + tap(KEY_F) + chord({KEY_LEFTSHIFT, KEY_F})
              + chord({KEY_RIGHTSHIFT, KEY_F});
     }},
};

struct Case {
    const char *layouts;
    const Option *option;
    const Sequence *sequence;
};

std::string caseName(const Case &c)
{
    std::string name = std::string(c.layouts) + "_" + c.option->name + "_" + c.sequence->name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

void PrintTo(const Case &c, std::ostream *out)
{
    *out << caseName(c);
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const Option &option : options)
        for (const Sequence &sequence : sequences)
            all.push_back({"us,ru", &option, &sequence});
    // A Latin first layout of its own: ru's shortcuts post de's letters (Ctrl+Y's key posts Z).
    for (const Sequence &sequence : sequences)
        all.push_back({"de,ru", &options[0], &sequence});
    all.push_back({"us,ru,ua", &options[0], &sequences[1]});
    return all;
}

class GroupSequences : public ::testing::TestWithParam<Case> {
protected:
    GroupSequences() { VFrameworkQueue::discard(); }
    ~GroupSequences() override { VFrameworkQueue::discard(); }
};

// The Latin capital of the key in the first group, for shortcuts; 0 for none.
uint32_t firstLatinLetter(xkb_keymap *keymap, xkb_keycode_t key)
{
    for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts(keymap); ++group) {
        const xkb_keysym_t *syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, key, keyGroup(keymap, key, group), 0, &syms) == 1
            && syms[0] >= 'a' && syms[0] <= 'z')
            return syms[0] - 0x20;
    }
    return 0;
}

uint32_t heldFlags(xkb_state *state)
{
    const auto active = [&](const char *name) {
        return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    return (active(XKB_MOD_NAME_SHIFT) ? uint32_t(Vt::ShiftModifier) : 0u)
         | (active(XKB_MOD_NAME_CTRL) ? uint32_t(Vt::ControlModifier) : 0u)
         | (active(XKB_MOD_NAME_ALT) ? uint32_t(Vt::AltModifier) : 0u);
}

uint32_t heldFlags(uint8_t bits)
{
    return ((bits & ModShiftBit) ? uint32_t(Vt::ShiftModifier) : 0u)
         | ((bits & ModControlBit) ? uint32_t(Vt::ControlModifier) : 0u)
         | ((bits & ModAltBit) ? uint32_t(Vt::AltModifier) : 0u);
}

std::string describeText(const VString &text)
{
    return text.isEmpty() ? "none" : text.toUtf8();
}

} // namespace

TEST_P(GroupSequences, TypesAsLibxkbcommonDoes)
{
    const Case &c = GetParam();
    const XkbLayoutNames names{.layout = c.layouts, .options = c.option->name};
    const std::optional<ConvertedKeymap> converted = convertXkbLayout(names);
    ASSERT_TRUE(converted);
    VKeyTranslator translator;
    translator.setGroupTables(VKeyTranslator::groupTablesOf(converted->keymap.data(), converted->groups),
                              converted->composeTable.data(), int32_t(converted->composeTable.size()));
    translator.setKeyState({.composeEnabled = true});
    RecordingReceiver receiver;

    const XkbContextPtr context = newSystemXkbContext();
    ASSERT_TRUE(context);
    const XkbKeymapPtr keymap = compileSystemKeymap(context.get(), names);
    ASSERT_TRUE(keymap);
    const XkbStatePtr state(xkb_state_new(keymap.get()));
    // Num Lock on, as the converter reads the layout.
    xkb_state_update_mask(state.get(), 0, 0, namedModifierMask(keymap.get(), XKB_MOD_NAME_NUM), 0, 0, 0);
    translator.keyState.locks[VKeyState::Lock::Num] = true;

    const Events events = c.sequence->events(*c.option);
    for (size_t i = 0; i < events.size(); ++i) {
        const Event &event = events[i];
        SCOPED_TRACE("event " + std::to_string(i) + ": key " + std::to_string(event.code)
                     + (event.value ? " pressed" : " released"));
        const xkb_keycode_t key = event.code + 8;
        const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), key);
        const bool shortcut = (heldFlags(state.get()) & (Vt::ControlModifier | Vt::AltModifier)) != 0;
        xkb_state_update_key(state.get(), key, event.value ? XKB_KEY_DOWN : XKB_KEY_UP);

        receiver.clear();
        translator.translateKey(event.code, event.value != 0, false);
        RecordingReceiver::flush();

        EXPECT_EQ(translator.activeGroup(), xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE));
        EXPECT_EQ(heldFlags(translator.keyState.modifierState), heldFlags(state.get()))
            << "modifiers held";
        if (converted->groupLed >= 0) {
            static constexpr const char *ledNames[] = {XKB_LED_NAME_NUM, XKB_LED_NAME_CAPS, XKB_LED_NAME_SCROLL};
            EXPECT_EQ(translator.activeGroup() != 0,
                      xkb_state_led_name_is_active(state.get(), ledNames[converted->groupLed]) > 0);
        }
        if (!event.value)
            continue;
        const std::vector<VKeyEventRecord> posted = receiver.keyEvents();
        const FrameworkKey expected = frameworkKeyOf(keysym);
        if (isModifierKeysym(keysym) && expected.key == Vt::Key_unknown && posted.empty())
            continue;  // a modifier without a framework key of its own, and no record for it (Super)
        ASSERT_EQ(posted.size(), 1u) << "keysym " << std::hex << keysym;
        const uint32_t latin = firstLatinLetter(keymap.get(), key);
        const uint32_t expectedKey = shortcut && latin ? latin : expected.key;
        EXPECT_EQ(uint32_t(posted[0].key), expectedKey) << std::hex << "keysym 0x" << keysym;
        if (!shortcut) {
            EXPECT_EQ(describeText(posted[0].text),
                      expected.character ? VString::fromCodePoint(char32_t(expected.character)).toUtf8() : "none");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Options, GroupSequences, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return caseName(info.param); });
