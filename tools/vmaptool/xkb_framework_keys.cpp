#include "xkb_framework_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "vnamespace.h"

namespace {

struct KeysymKey {
    xkb_keysym_t keysym;
    uint32_t key;
};

// Keysyms that have a framework code of their own, one row each, searched
// linearly (once per key level). The F keys and the dead keys follow a rule
// and are not listed.
constexpr KeysymKey keysymKeys[] = {
    {XKB_KEY_Escape, Vt::Key_Escape},
    {XKB_KEY_Tab, Vt::Key_Tab},
    {XKB_KEY_ISO_Left_Tab, Vt::Key_Backtab},
    {XKB_KEY_BackSpace, Vt::Key_Backspace},
    {XKB_KEY_Return, Vt::Key_Return},
    {XKB_KEY_KP_Enter, Vt::Key_Enter},
    {XKB_KEY_Insert, Vt::Key_Insert},
    {XKB_KEY_KP_Insert, Vt::Key_Insert},
    {XKB_KEY_Delete, Vt::Key_Delete},
    {XKB_KEY_KP_Delete, Vt::Key_Delete},
    {XKB_KEY_Pause, Vt::Key_Pause},
    // Control with Pause is Break: the framework knows it as Pause with Control.
    {XKB_KEY_Break, Vt::Key_Pause},
    {XKB_KEY_Clear, Vt::Key_Clear},
    {XKB_KEY_KP_Begin, Vt::Key_Clear},
    {XKB_KEY_Home, Vt::Key_Home},
    {XKB_KEY_KP_Home, Vt::Key_Home},
    {XKB_KEY_End, Vt::Key_End},
    {XKB_KEY_KP_End, Vt::Key_End},
    {XKB_KEY_Left, Vt::Key_Left},
    {XKB_KEY_KP_Left, Vt::Key_Left},
    {XKB_KEY_Up, Vt::Key_Up},
    {XKB_KEY_KP_Up, Vt::Key_Up},
    {XKB_KEY_Right, Vt::Key_Right},
    {XKB_KEY_KP_Right, Vt::Key_Right},
    {XKB_KEY_Down, Vt::Key_Down},
    {XKB_KEY_KP_Down, Vt::Key_Down},
    {XKB_KEY_Prior, Vt::Key_PageUp},
    {XKB_KEY_KP_Prior, Vt::Key_PageUp},
    {XKB_KEY_Next, Vt::Key_PageDown},
    {XKB_KEY_KP_Next, Vt::Key_PageDown},
    {XKB_KEY_Shift_L, Vt::Key_Shift},
    {XKB_KEY_Shift_R, Vt::Key_Shift},
    {XKB_KEY_Control_L, Vt::Key_Control},
    {XKB_KEY_Control_R, Vt::Key_Control},
    {XKB_KEY_Alt_L, Vt::Key_Alt},
    {XKB_KEY_Alt_R, Vt::Key_Alt},
    {XKB_KEY_Meta_L, Vt::Key_Alt},
    {XKB_KEY_Meta_R, Vt::Key_Alt},
    {XKB_KEY_ISO_Level3_Shift, Vt::Key_AltGr},
    {XKB_KEY_Caps_Lock, Vt::Key_CapsLock},
    {XKB_KEY_Num_Lock, Vt::Key_NumLock},
    {XKB_KEY_Scroll_Lock, Vt::Key_ScrollLock},
    {XKB_KEY_Multi_key, Vt::Key_Multi_key},
    {XKB_KEY_Cancel, Vt::Key_Cancel},
    {XKB_KEY_Select, Vt::Key_Select},
    {XKB_KEY_XF86AudioMute, Vt::Key_VolumeMute},
    {XKB_KEY_XF86AudioLowerVolume, Vt::Key_VolumeDown},
    {XKB_KEY_XF86AudioRaiseVolume, Vt::Key_VolumeUp},
    {XKB_KEY_XF86PowerOff, Vt::Key_PowerOff},
    {XKB_KEY_XF86AudioStop, Vt::Key_Stop},
    {XKB_KEY_XF86AudioRecord, Vt::Key_MediaRecord},
    {XKB_KEY_XF86AudioRewind, Vt::Key_AudioRewind},
    {XKB_KEY_XF86AudioPlay, Vt::Key_MediaPlay},
    {XKB_KEY_XF86AudioForward, Vt::Key_AudioForward},
    {XKB_KEY_XF86AudioMicMute, Vt::Key_MicMute},
    {XKB_KEY_XF86Calendar, Vt::Key_Calendar},
    // The built-in keymap's Exit key is the one XKB calls Close.
    {XKB_KEY_XF86Close, Vt::Key_Exit},
    {XKB_KEY_XF86Red, Vt::Key_Red},
    {XKB_KEY_XF86Green, Vt::Key_Green},
    {XKB_KEY_XF86Yellow, Vt::Key_Yellow},
    {XKB_KEY_XF86Blue, Vt::Key_Blue},
};

constexpr xkb_keysym_t modifierKeysyms[] = {
    XKB_KEY_Shift_L, XKB_KEY_Shift_R, XKB_KEY_Control_L, XKB_KEY_Control_R, XKB_KEY_Alt_L, XKB_KEY_Alt_R,
    XKB_KEY_Meta_L, XKB_KEY_Meta_R, XKB_KEY_Super_L, XKB_KEY_Super_R, XKB_KEY_Hyper_L, XKB_KEY_Hyper_R,
    XKB_KEY_ISO_Level3_Shift, XKB_KEY_ISO_Level3_Lock, XKB_KEY_ISO_Level5_Shift, XKB_KEY_ISO_Level5_Lock,
    XKB_KEY_Mode_switch, XKB_KEY_ISO_Next_Group, XKB_KEY_ISO_Prev_Group, XKB_KEY_ISO_First_Group,
    XKB_KEY_ISO_Last_Group, XKB_KEY_Caps_Lock, XKB_KEY_Shift_Lock, XKB_KEY_Num_Lock, XKB_KEY_Scroll_Lock,
};

} // namespace

std::optional<uint32_t> namedFrameworkKey(xkb_keysym_t keysym)
{
    for (const KeysymKey &entry : keysymKeys) {
        if (entry.keysym == keysym)
            return entry.key;
    }
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35)
        return Vt::Key_F1 + (keysym - XKB_KEY_F1);
    // The dead keysyms and the framework's dead keys are numbered alike.
    if (keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_longsolidusoverlay)
        return Vt::Key_Dead_Grave + (keysym - XKB_KEY_dead_grave);
    return std::nullopt;
}

FrameworkKey frameworkKeyOf(xkb_keysym_t keysym)
{
    if (const std::optional<uint32_t> key = namedFrameworkKey(keysym))
        return {*key, 0};
    const uint32_t character = xkb_keysym_to_utf32(keysym);
    if (character == 0)
        return {Vt::Key_unknown, 0};
    // libxkbcommon 1.5 gives ß a capital that is no keysym: such a letter is its own key code.
    const uint32_t upper = xkb_keysym_to_utf32(xkb_keysym_to_upper(keysym));
    return {upper != 0 ? upper : character, character};
}

bool isModifierKeysym(xkb_keysym_t keysym)
{
    for (const xkb_keysym_t modifier : modifierKeysyms) {
        if (modifier == keysym)
            return true;
    }
    return false;
}
