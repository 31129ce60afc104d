/*
 * Finds out what a key does to the layout group by trying it: each probe makes a new xkb_state,
 * puts it in the group and modifiers asked for, presses the key and compares the state before and
 * after. Nothing carries over from one probe to the next. The LED search works the same way, but
 * sets only the group and presses no key.
 */
#include "xkb_group_switches.h"

#include <linux/input-event-codes.h>

#include "vkeymap.h"

namespace {

// XKB numbers keys 8 above the evdev key codes.
constexpr xkb_keycode_t EvdevOffset = 8;

} // namespace

XkbGroupSwitches::XkbGroupSwitches(xkb_keymap *keymap, const XkbModifierMasks &masks)
    : m_keymap(keymap), m_groupCount(xkb_keymap_num_layouts(keymap)), m_masks(masks)
{
}

XkbGroupEffect XkbGroupSwitches::effect(uint16_t evdevCode, uint32_t group, uint8_t bits, bool super,
                                        bool capsLock) const
{
    using Kind = XkbGroupEffect::Kind;
    XkbGroupEffect effect;
    const XkbStatePtr state(xkb_state_new(m_keymap));
    if (!state || m_groupCount == 0)
        return effect;
    const xkb_mod_mask_t held = m_masks.of(bits) | (super ? m_masks.super : 0);
    // The group goes in as the locked one, with nothing depressed or latched, so a depressed or
    // latched group seen later comes from the key.
    xkb_state_update_mask(state.get(), held, 0, m_masks.num | (capsLock ? m_masks.caps : 0), 0, 0, group);
    const auto layout = [&](xkb_state_component component) {
        return xkb_state_serialize_layout(state.get(), component);
    };
    const uint32_t before = layout(XKB_STATE_LAYOUT_EFFECTIVE);
    const uint32_t lockedBefore = layout(XKB_STATE_LAYOUT_LOCKED);
    const xkb_mod_mask_t modsBefore = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE);

    const xkb_keycode_t key = evdevCode + EvdevOffset;
    xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
    effect.afterPress = layout(XKB_STATE_LAYOUT_EFFECTIVE);
    const uint32_t lockedPressed = layout(XKB_STATE_LAYOUT_LOCKED);
    const uint32_t depressedPressed = layout(XKB_STATE_LAYOUT_DEPRESSED);
    const bool latchedPressed = layout(XKB_STATE_LAYOUT_LATCHED) != 0;
    const bool modsChanged = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE) != modsBefore;
    xkb_state_update_key(state.get(), key, XKB_KEY_UP);
    effect.afterRelease = layout(XKB_STATE_LAYOUT_EFFECTIVE);
    const bool latched = latchedPressed || layout(XKB_STATE_LAYOUT_LATCHED) != 0;

    // Steps forward, modulo the group count; adding the count first keeps the unsigned difference
    // from wrapping. With 3 groups, going from 2 to 0 gives (0 + 3 - 2) % 3 = 1, and from 0 to 2
    // gives 2.
    const uint32_t by = (effect.afterPress + m_groupCount - before) % m_groupCount;
    // Tested before the groups are compared, so a latch is reported even where the effective group
    // comes out unchanged.
    if (latched)
        return {Kind::Other, 0, effect.afterPress, effect.afterRelease, "latches a group"};
    if (effect.afterPress == before && effect.afterRelease == before)
        return effect;
    if (modsChanged)
        return {Kind::Other, 0, effect.afterPress, effect.afterRelease, "switches groups and sets modifiers"};
    // The release must have moved the group here, as a key that moves it at neither point has
    // returned above.
    if (effect.afterPress == before)
        return {Kind::Other, 0, effect.afterPress, effect.afterRelease, "switches groups on its release"};
    // A lock outlasts the key: from group 0 of 2, the groups after press and release are both 1,
    // and by is 1.
    if (lockedPressed != lockedBefore && effect.afterRelease == effect.afterPress) {
        effect.kind = Kind::Lock;
        effect.by = by;
        return effect;
    }
    // Here the group returns with the release: 0, then 1 while held, then 0 again.
    if (depressedPressed != 0 && effect.afterRelease == before) {
        effect.kind = Kind::SetWhileHeld;
        effect.by = by;
        return effect;
    }
    return {Kind::Other, 0, effect.afterPress, effect.afterRelease, "switches groups in a way of its own"};
}

bool XkbGroupSwitches::setsSuper(uint16_t evdevCode, uint32_t group) const
{
    // Without this, a keymap with no Super modifier would match each key that sets no modifiers,
    // since both masks would be 0.
    if (m_masks.super == 0)
        return false;
    const XkbStatePtr state(xkb_state_new(m_keymap));
    if (!state)
        return false;
    xkb_state_update_mask(state.get(), 0, 0, m_masks.num, 0, 0, group);
    xkb_state_update_key(state.get(), evdevCode + EvdevOffset, XKB_KEY_DOWN);
    // Equality rather than a bit test: a key that sets further modifiers or moves the group does
    // not qualify.
    return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED) == m_masks.super
        && xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) == group;
}

std::optional<uint16_t> XkbGroupSwitches::superKey(uint32_t group) const
{
    // Stops at 247, which is XKB keycode 255 once the offset is added; the lowest matching key
    // wins.
    for (uint16_t keycode = 1; keycode <= 255 - EvdevOffset; ++keycode)
        if (setsSuper(keycode, group))
            return keycode;
    return std::nullopt;
}

// Gives the LED that is lit in each group but the first, -1 when no LED is lit outside the first
// group, and nullopt when the lighting fits neither. A state that cannot be made also gives
// nullopt, but leaves why untouched.
std::optional<int32_t> xkbGroupLed(xkb_keymap *keymap, std::string &why)
{
    struct Led {
        const char *name;
        int32_t number;
    };
    constexpr Led leds[] = {{XKB_LED_NAME_NUM, LED_NUML}, {XKB_LED_NAME_CAPS, LED_CAPSL},
                            {XKB_LED_NAME_SCROLL, LED_SCROLLL}};
    const uint32_t groups = xkb_keymap_num_layouts(keymap);
    int32_t found = -1;
    for (const Led &led : leds) {
        uint32_t litIn = 0;  // of the groups after the first
        bool litInFirst = false;
        for (uint32_t group = 0; group < groups; ++group) {
            const XkbStatePtr state(xkb_state_new(keymap));
            if (!state)
                return std::nullopt;
            // No modifiers are locked, so an LED that merely shows Num Lock or Caps Lock stays
            // dark.
            xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
            const bool lit = xkb_state_led_name_is_active(state.get(), led.name) > 0;
            if (group == 0)
                litInFirst = lit;
            else if (lit)
                ++litIn;
        }
        if (litIn == 0)
            continue;
        // With 3 groups litIn must be 2; an LED lit in the second group alone has 1 and is
        // refused.
        if (litInFirst || litIn != groups - 1) {
            why = std::string("XKB lights the ") + led.name + " LED in some groups only";
            return std::nullopt;
        }
        if (found >= 0) {
            why = "XKB lights more than one LED outside the first group";
            return std::nullopt;
        }
        found = led.number;
    }
    return found;
}
