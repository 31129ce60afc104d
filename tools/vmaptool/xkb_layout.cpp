/*
 * Compiles a named XKB layout and answers questions about its keys by putting one reused xkb_state
 * into an exact mix of held modifiers, locks and group, then reading it. compile fills in the
 * keymap, state and group switches that the queries rely on; only the compose table may be absent.
 * Each query writes the whole mask before it reads, so none depends on an earlier one, yet const
 * queries still change that state and cannot overlap on one object. Composing uses a short-lived
 * state of its own.
 */
#include "xkb_layout.h"

#include <cstring>
#include <iostream>

#include "vkeymap.h"

namespace {

// XKB numbers keys 8 above the evdev key codes.
constexpr xkb_keycode_t EvdevOffset = 8;

} // namespace

std::unique_ptr<XkbLayout> XkbLayout::compile(const XkbLayoutNames &names)
{
    XkbContextPtr context = newSystemXkbContext();
    if (!context)
        return nullptr;
    XkbKeymapPtr keymap = compileSystemKeymap(context.get(), names);
    if (!keymap)
        return nullptr;
    // The constructor reads the modifier masks out of the keymap, so it runs while the local
    // pointer still owns it; ownership moves to the member afterwards.
    std::unique_ptr<XkbLayout> layout(new XkbLayout(keymap.get()));
    layout->m_context = std::move(context);
    layout->m_keymap = std::move(keymap);
    layout->m_state.reset(xkb_state_new(layout->m_keymap.get()));
    if (!layout->m_state) {
        std::cerr << "vmaptool: libxkbcommon cannot make a keyboard state\n";
        return nullptr;
    }
    layout->m_switches = std::make_unique<XkbGroupSwitches>(layout->m_keymap.get(), layout->m_masks);

    // Dead keys compose as in a UTF-8 locale; C.UTF-8 where en_US.UTF-8 has no table.
    layout->m_compose = newLocaleComposeTable(layout->m_context.get());
    if (!layout->m_compose)
        std::cerr
            << "vmaptool: libxkbcommon has no compose table for en_US.UTF-8 or C.UTF-8; dead keys are not compared\n";
    return layout;
}

uint32_t XkbLayout::groupCount() const
{
    return xkb_keymap_num_layouts(m_keymap.get());
}

bool XkbLayout::hasKey(uint16_t evdevCode) const
{
    const xkb_keycode_t key = evdevCode + EvdevOffset;
    // The group count comes first because keyGroup answers 0 even for a key without groups. Going
    // through keyGroup lets a key with one group count as present when group 1 is looked at.
    return xkb_keymap_num_layouts_for_key(m_keymap.get(), key) > 0
        && xkb_keymap_num_levels_for_key(m_keymap.get(), key, keyGroup(m_keymap.get(), key, m_group)) > 0;
}

XkbKeyResult XkbLayout::lookup(uint16_t evdevCode, uint8_t modifierBits, bool capsLock, bool numLock) const
{
    const xkb_keycode_t key = evdevCode + EvdevOffset;
    xkb_state *state = m_state.get();
    const xkb_mod_mask_t held = m_masks.of(modifierBits);
    const xkb_mod_mask_t locked = (numLock ? m_masks.num : 0) | (capsLock ? m_masks.caps : 0);
    // The group goes in as the locked one, the last argument, and zeros clear whatever was
    // latched.
    xkb_state_update_mask(state, held, 0, locked, 0, 0, m_group);

    XkbKeyResult result;
    result.keysym = xkb_state_key_get_one_sym(state, key);
    result.character = xkb_keysym_to_utf32(result.keysym);
    const xkb_layout_index_t group = keyGroup(m_keymap.get(), key, m_group);
    result.level = xkb_state_key_get_level(state, key, group);
    const xkb_keysym_t *syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap.get(), key, group, result.level, &syms);
    // The state's keysym has Caps Lock capitalisation applied, the level's own symbol does not, so
    // a difference between them means a capital was made. Testing count first keeps syms[0] from
    // being read on an empty level.
    result.capitalWithoutCharacter = capsLock && count == 1 && syms[0] != result.keysym && result.character == 0
                                  && xkb_keysym_to_utf32(syms[0]) != 0;

    return result;
}

bool XkbLayout::ignoresHeldModifier(uint16_t evdevCode, uint8_t modifierBits) const
{
    const xkb_keycode_t key = evdevCode + EvdevOffset;
    xkb_state *state = m_state.get();
    const auto keysym = [&](uint8_t bits, xkb_mod_mask_t locked) {
        xkb_state_update_mask(state, m_masks.of(bits), 0, locked, 0, 0, m_group);
        return xkb_state_key_get_one_sym(state, key);
    };
    for (const uint8_t bit : {VKeymap::ModShiftBit, VKeymap::ModAltGrBit, VKeymap::ModControlBit, VKeymap::ModAltBit}) {
        if (!(modifierBits & bit))
            continue;
        // With Shift and AltGr held, Shift is tested by comparing both against AltGr alone under
        // the four lock combinations; one difference is enough to make it used. A bit whose mask
        // is 0 in this keymap always comes out unused.
        bool unused = true;
        for (const xkb_mod_mask_t locked : {xkb_mod_mask_t(0), m_masks.caps, m_masks.num, m_masks.caps | m_masks.num})
            unused = unused && keysym(modifierBits, locked) == keysym(uint8_t(modifierBits & ~bit), locked);
        if (unused)
            return true;
    }
    return false;
}

XkbComposeResult XkbLayout::compose(const std::vector<xkb_keysym_t> &keysyms) const
{
    XkbComposeResult result;
    if (!m_compose)
        return result;
    const XkbComposeStatePtr state(
        xkb_compose_state_new(m_compose.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    if (!state)
        return result;
    for (const xkb_keysym_t keysym : keysyms)
        xkb_compose_state_feed(state.get(), keysym);
    // Only the status after the last keysym counts: dead_acute alone is Composing, dead_acute then
    // e is Composed.
    switch (xkb_compose_state_get_status(state.get())) {
    case XKB_COMPOSE_COMPOSED:
        result.status = XkbComposeResult::Status::Composed;
        result.characters = composedText(state.get());
        break;
    case XKB_COMPOSE_COMPOSING:
        result.status = XkbComposeResult::Status::Composing;
        break;
    // A sequence that matches nothing keeps the initial Cancelled, the same answer as without a
    // table.
    default:
        break;
    }
    return result;
}

std::string XkbLayout::keysymName(xkb_keysym_t keysym)
{
    char name[64];
    if (xkb_keysym_get_name(keysym, name, sizeof name) < 0)
        return "NoSymbol";
    return name;
}

bool XkbLayout::isDeadKeysym(xkb_keysym_t keysym)
{
    return keysymName(keysym).starts_with("dead_");
}
