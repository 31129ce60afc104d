#include "xkb_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "shown_text.h"
#include "vkeymap.h"
#include "vlogging.h"
#include "vstring.h"

namespace {

// The errors that libxkbcommon has reported, through any context made here.
unsigned errorsReported = 0;

const char *levelName(xkb_log_level level)
{
    if (level <= XKB_LOG_LEVEL_CRITICAL)
        return "CRITICAL";
    if (level <= XKB_LOG_LEVEL_ERROR)
        return "ERROR";
    if (level <= XKB_LOG_LEVEL_WARNING)
        return "WARNING";
    return level <= XKB_LOG_LEVEL_INFO ? "INFO" : "DEBUG";
}

// libxkbcommon's messages as its own handler writes them, but counted, and
// with the names they quote from the command line shown as vmaptool shows them.
[[gnu::format(printf, 3, 0)]] void writeXkbMessage(xkb_context *, xkb_log_level level, const char *format,
                                                   va_list arguments)
{
    std::string message = vFormatArguments(format, arguments);
    if (!message.empty() && message.back() == '\n')
        message.pop_back();
    if (level <= XKB_LOG_LEVEL_ERROR)
        ++errorsReported;
    std::cerr << "xkbcommon: " << levelName(level) << ": " << shownText(message) << '\n';
}

} // namespace

XkbContextPtr newSystemXkbContext()
{
    const auto flags = xkb_context_flags(XKB_CONTEXT_NO_ENVIRONMENT_NAMES | XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    XkbContextPtr context(xkb_context_new(flags));
    if (context)
        xkb_context_set_log_fn(context.get(), writeXkbMessage);
    if (!context || !xkb_context_include_path_append(context.get(), VESK_XKB_DATA_DIR)) {
        std::cerr << "vmaptool: cannot set up libxkbcommon with the XKB data in " VESK_XKB_DATA_DIR "\n";
        return nullptr;
    }
    return context;
}

XkbKeymapPtr compileSystemKeymap(xkb_context *context, const XkbLayoutNames &names)
{
    const xkb_rule_names ruleNames{names.rules.c_str(), names.model.c_str(), names.layout.c_str(),
                                   names.variant.c_str(), names.options.c_str()};
    const unsigned errorsBefore = errorsReported;
    XkbKeymapPtr keymap(xkb_keymap_new_from_names(context, &ruleNames, XKB_KEYMAP_COMPILE_NO_FLAGS));
    const std::string layout = "layout " + quotedText(names.layout) + " variant " + quotedText(names.variant)
                             + " options " + quotedText(names.options) + " (model " + shownText(names.model)
                             + ", rules " + shownText(names.rules) + ")";
    if (!keymap) {
        std::cerr << "vmaptool: libxkbcommon cannot compile " << layout << "\n";
    } else if (errorsReported != errorsBefore) {
        // It compiles a layout without what it cannot use (an option it does
        // not know, for one): that would be another layout than the one named.
        std::cerr << "vmaptool: libxkbcommon reported errors compiling " << layout << ": nothing is made of it\n";
        keymap.reset();
    }
    return keymap;
}

xkb_mod_mask_t namedModifierMask(xkb_keymap *keymap, const char *name)
{
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t(1) << index;
}

namespace {

// AltGr: the real modifier that the layout's ISO_Level3_Shift key sets, found
// by pressing the first key of evdev codes 1 to 247 that sets one (the pc
// symbols give every layout one, on <LVL3> at least); Mod5 otherwise.
xkb_mod_mask_t levelThreeMask(xkb_keymap *keymap)
{
    const xkb_mod_mask_t mask = modifiersSetBy(keymap, XKB_KEY_ISO_Level3_Shift);
    return mask ? mask : namedModifierMask(keymap, "Mod5");
}

} // namespace

XkbModifierMasks::XkbModifierMasks(xkb_keymap *keymap)
    : shift(namedModifierMask(keymap, XKB_MOD_NAME_SHIFT)),
      altGr(levelThreeMask(keymap)),
      control(namedModifierMask(keymap, XKB_MOD_NAME_CTRL)),
      alt(namedModifierMask(keymap, XKB_MOD_NAME_ALT)),
      caps(namedModifierMask(keymap, XKB_MOD_NAME_CAPS)),
      num(namedModifierMask(keymap, XKB_MOD_NAME_NUM)),
      super(modifiersSetBy(keymap, XKB_KEY_Super_L))
{
}

xkb_mod_mask_t XkbModifierMasks::of(uint8_t bits) const
{
    return ((bits & VKeymap::ModShiftBit) ? shift : 0) | ((bits & VKeymap::ModAltGrBit) ? altGr : 0)
         | ((bits & VKeymap::ModControlBit) ? control : 0) | ((bits & VKeymap::ModAltBit) ? alt : 0);
}

xkb_mod_mask_t modifiersSetBy(xkb_keymap *keymap, xkb_keysym_t keysym)
{
    // XKB key codes are evdev key codes plus 8, up to 255.
    for (xkb_keycode_t key = 1 + 8; key <= 255; ++key) {
        const xkb_keysym_t *syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms) != 1 || syms[0] != keysym)
            continue;
        const XkbStatePtr scratch(xkb_state_new(keymap));
        if (!scratch)
            break;
        xkb_state_update_key(scratch.get(), key, XKB_KEY_DOWN);
        if (const xkb_mod_mask_t mask = xkb_state_serialize_mods(scratch.get(), XKB_STATE_MODS_DEPRESSED))
            return mask;
    }
    return 0;
}

xkb_layout_index_t keyGroup(xkb_keymap *keymap, xkb_keycode_t key, xkb_layout_index_t group)
{
    const XkbStatePtr scratch(xkb_state_new(keymap));
    if (!scratch)
        return 0;
    xkb_state_update_mask(scratch.get(), 0, 0, 0, 0, 0, group);
    const xkb_layout_index_t layout = xkb_state_key_get_layout(scratch.get(), key);
    return layout == XKB_LAYOUT_INVALID ? 0 : layout;
}

std::u32string composedText(xkb_compose_state *state)
{
    char utf8[64];
    xkb_compose_state_get_utf8(state, utf8, sizeof utf8);
    const VString text = VString::fromUtf8(utf8);
    std::u32string codePoints;
    for (size_t i = 0; i < text.size();) {
        const char32_t codePoint = text.codePointAt(i);
        codePoints += codePoint;
        i += codePoint > 0xffff ? 2 : 1;  // a surrogate pair
    }
    return codePoints;
}

XkbComposeTablePtr newLocaleComposeTable(xkb_context *context)
{
    for (const char *locale : {"en_US.UTF-8", "C.UTF-8"}) {
        XkbComposeTablePtr table(xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS));
        if (table)
            return table;
    }
    // Once, however many callers ask: what a system without the tables lacks.
    static bool told = false;
    if (!told) {
        told = true;
        const char *folder = std::getenv("XLOCALEDIR");
        std::cerr << "vmaptool: libxkbcommon finds no Compose tables in "
                  << shownText(folder && *folder ? folder : "/usr/share/X11/locale")
                  << "; Debian's package libx11-data holds them (apt-get install libx11-data)\n";
    }
    return nullptr;
}
