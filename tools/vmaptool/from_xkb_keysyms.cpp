/*
 * Translates a keysym into the framework key code that a keymap record carries, for keys that type
 * no character. The lookup takes the function keys by arithmetic first and searches a constant
 * table for the rest, so it keeps no state and gives the same answer at each call. A keysym found
 * in neither place gives no value, which cannot be confused with a key code of 0.
 */
#include "from_xkb_keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "vnamespace.h"

namespace {

// Several keysyms may share one key code, as the left and right Shift do, so the table reads in
// one direction only: a key code does not lead back to one keysym.
struct KeysymKey {
    xkb_keysym_t keysym;
    uint32_t key;
};

// One row per keysym; searched linearly, once per key level at conversion time.
constexpr KeysymKey keysymKeys[] = {
    {XKB_KEY_Escape, Vt::Key_Escape},
    {XKB_KEY_Tab, Vt::Key_Tab},
    // Shift+Tab: the translator itself turns Tab with Shift into Backtab.
    {XKB_KEY_ISO_Left_Tab, Vt::Key_Tab},
    {XKB_KEY_BackSpace, Vt::Key_Backspace},
    {XKB_KEY_Return, Vt::Key_Return},
    {XKB_KEY_KP_Enter, Vt::Key_Enter},
    {XKB_KEY_Insert, Vt::Key_Insert},
    {XKB_KEY_Delete, Vt::Key_Delete},
    {XKB_KEY_Pause, Vt::Key_Pause},
    {XKB_KEY_Clear, Vt::Key_Clear},
    {XKB_KEY_Home, Vt::Key_Home},
    {XKB_KEY_End, Vt::Key_End},
    {XKB_KEY_Left, Vt::Key_Left},
    {XKB_KEY_Up, Vt::Key_Up},
    {XKB_KEY_Right, Vt::Key_Right},
    {XKB_KEY_Down, Vt::Key_Down},
    {XKB_KEY_Prior, Vt::Key_PageUp},
    {XKB_KEY_Next, Vt::Key_PageDown},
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
    {XKB_KEY_dead_grave, Vt::Key_Dead_Grave},
    {XKB_KEY_dead_acute, Vt::Key_Dead_Acute},
    {XKB_KEY_dead_circumflex, Vt::Key_Dead_Circumflex},
    {XKB_KEY_dead_tilde, Vt::Key_Dead_Tilde},
    {XKB_KEY_dead_diaeresis, Vt::Key_Dead_Diaeresis},
    {XKB_KEY_dead_cedilla, Vt::Key_Dead_Cedilla},
    {XKB_KEY_XF86AudioMute, Vt::Key_VolumeMute},
    {XKB_KEY_XF86AudioLowerVolume, Vt::Key_VolumeDown},
    {XKB_KEY_XF86AudioRaiseVolume, Vt::Key_VolumeUp},
    {XKB_KEY_XF86AudioMicMute, Vt::Key_MicMute},
    {XKB_KEY_XF86PowerOff, Vt::Key_PowerOff},
    {XKB_KEY_XF86AudioStop, Vt::Key_Stop},
    {XKB_KEY_XF86AudioRecord, Vt::Key_MediaRecord},
    {XKB_KEY_XF86AudioRewind, Vt::Key_AudioRewind},
    {XKB_KEY_XF86AudioForward, Vt::Key_AudioForward},
    {XKB_KEY_XF86AudioPlay, Vt::Key_MediaPlay},
    {XKB_KEY_XF86Calendar, Vt::Key_Calendar},
    {XKB_KEY_Cancel, Vt::Key_Cancel},
    {XKB_KEY_Select, Vt::Key_Select},
};

} // namespace

std::optional<uint32_t> frameworkKeyOfKeysym(xkb_keysym_t keysym)
{
    // Both ranges are taken to be numbered without gaps, so the distance from F1 carries over:
    // XKB_KEY_F3 lies 2 above XKB_KEY_F1 and gives Vt::Key_F1 + 2.
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35)
        return Vt::Key_F1 + (keysym - XKB_KEY_F1);
    for (const KeysymKey &row : keysymKeys) {
        if (row.keysym == keysym)
            return row.key;
    }
    // Keysyms that type characters, such as XKB_KEY_a, end here.
    return std::nullopt;
}
