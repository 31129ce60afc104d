#pragma once
// The libxkbcommon set-up that from-xkb and compare share: a context that reads
// the system's XKB data only (no folder added by the environment or the home
// folder, no XKB_DEFAULT_* names), and the compose table that dead keys use.

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

// Owners of libxkbcommon's objects, each released by its own unref function.
template <auto Release>
struct XkbUnref {
    template <typename T>
    void operator()(T *object) const { Release(object); }
};
using XkbContextPtr = std::unique_ptr<xkb_context, XkbUnref<xkb_context_unref>>;
using XkbKeymapPtr = std::unique_ptr<xkb_keymap, XkbUnref<xkb_keymap_unref>>;
using XkbStatePtr = std::unique_ptr<xkb_state, XkbUnref<xkb_state_unref>>;
using XkbComposeTablePtr = std::unique_ptr<xkb_compose_table, XkbUnref<xkb_compose_table_unref>>;
using XkbComposeStatePtr = std::unique_ptr<xkb_compose_state, XkbUnref<xkb_compose_state_unref>>;

// The names that choose an XKB layout; an empty variant or options means none.
struct XkbLayoutNames {
    std::string rules = "evdev";
    std::string model = "pc105";
    std::string layout = "";
    std::string variant = "";
    std::string options = "";
};

// Null, after saying why on stderr, when libxkbcommon cannot be set up. Its
// messages go to stderr, outside text in them shown as shown_text.h says.
XkbContextPtr newSystemXkbContext();

// The layout compiled from the names only (never XKB_DEFAULT_* from the
// environment); null, after saying why on stderr, when it does not compile or
// libxkbcommon reports an error while compiling it (an option it does not
// know, which it would leave out).
XkbKeymapPtr compileSystemKeymap(xkb_context *context, const XkbLayoutNames &names);

// The mask of the modifier with this name (XKB_MOD_NAME_SHIFT…); 0 where the keymap has none.
xkb_mod_mask_t namedModifierMask(xkb_keymap *keymap, const char *name);

// The real modifiers of a keymap that the modifier bits of keymap records
// stand for (Shift, AltGr, Control, Alt), with Caps Lock, Num Lock and Super.
struct XkbModifierMasks {
    explicit XkbModifierMasks(xkb_keymap *keymap);
    // The mask of VKeymap::ModifierBit bits: Shift, AltGr, Control and Alt.
    xkb_mod_mask_t of(uint8_t bits) const;

    xkb_mod_mask_t shift, altGr, control, alt, caps, num, super;
};

// The real modifiers that the first key whose first level is keysym sets
// when pressed alone (Super_L: Mod4 on the Win keys); 0 where no key does.
xkb_mod_mask_t modifiersSetBy(xkb_keymap *keymap, xkb_keysym_t keysym);

// The group whose symbols a key takes while group is active (a key with
// fewer groups than the keymap wraps, as XKB has it).
xkb_layout_index_t keyGroup(xkb_keymap *keymap, xkb_keycode_t key, xkb_layout_index_t group);

// The code points of the text that a composed sequence gives (empty for none).
std::u32string composedText(xkb_compose_state *state);

// The compose table of en_US.UTF-8, else of C.UTF-8; null when neither has one
// (the caller says what that means for it).
XkbComposeTablePtr newLocaleComposeTable(xkb_context *context);
