#pragma once
// VKeyboardParameters: the grammar of the plugin's parameter string, for the
// plugin that reads it and for keyview, which checks a string before it loads
// the plugin and lists the elements in its --help. Header-only: keyview links
// nothing of the keyboard library.
//
// The string's elements are separated by ':', empty ones kept. The keyboard
// manager takes out every element that begins with DevicePathPrefix as a
// device path and reads its own elements of the rest; every handler reads its
// options of what the manager hands on. Both look an element up in Elements,
// case-sensitively, and pass over one that is not there without a message.
// A new element is a row here, and a case where its reader acts on it.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "venvironment.h"
#include "vstring.h"

namespace VKeyboardParameters {

// Which element a row is; the reader of an element switches over it.
enum class Id { Keymap, DisableZap, EnableCompose, RepeatDelay, RepeatRate, Grab, Hotplug, NumLock, Vt, VtPath };

enum class Value {
    None,     // a flag: the element is the name, whole
    Text,     // the element begins with the name, and the rest is the value
    Integer,  // the same, the rest read as a decimal integer (anything else reads as 0)
    Choice,   // the same, the rest one of the words after the '=' of shown, '|' between them (others pass over)
};

enum class Reader {
    Handler,  // an option of every keyboard (VKeyboardOptions)
    Manager,  // the keyboard manager's own (VKeyboardManagerOptions); handlers pass it over
};

struct Element {
    Id id;
    std::string_view name;  // "disable-zap"; an element with a value: up to its '=', "keymap="
    Value value;
    Reader reader;
    std::string_view shown;  // as --help and keyview's warnings show it: "keymap=FILE"
    std::string_view help;   // what it does, for --help
};

// The first row that an element matches is its own, so a flag that begins
// like an element with a value must come before that element. A short
// linear table: it is read once per keyboard, never per key event.
inline constexpr Element Elements[] = {
    {Id::Keymap, "keymap=", Value::Text, Reader::Handler, "keymap=FILE",
     "translate keys with the keymap file FILE instead of the built-in US layout; keymap=NAME (no '/', no such "
     "file) loads NAME.vmap from the keymap directory (vmaptool list shows them); keymap=system takes the layout "
     "of /etc/vconsole.conf or /etc/default/keyboard, else the console's keymap"},
    {Id::DisableZap, "disable-zap", Value::None, Reader::Handler, "disable-zap",
     "do not quit on Ctrl+Alt+Backspace"},
    {Id::EnableCompose, "enable-compose", Value::None, Reader::Handler, "enable-compose",
     "dead keys and the compose key with the built-in layout (a keymap file turns them on by itself)"},
    {Id::RepeatDelay, "repeat-delay=", Value::Integer, Reader::Handler, "repeat-delay=MS",
     "auto-repeat starts after MS milliseconds"},
    {Id::RepeatRate, "repeat-rate=", Value::Integer, Reader::Handler, "repeat-rate=MS",
     "auto-repeat period in milliseconds"},
    {Id::Grab, "grab=", Value::Integer, Reader::Handler, "grab=N",
     "with N other than 0, take each device for this program alone: other readers, the console included, see "
     "no keys"},
    {Id::Hotplug, "hotplug", Value::None, Reader::Manager, "hotplug",
     "with no device path, go on watching for keyboards: one plugged in is attached, one unplugged detached"},
    {Id::NumLock, "numlock=", Value::Choice, Reader::Handler, "numlock=on|off",
     "set Num Lock and its LED on (or off) on every keyboard as it is attached; without it, or with another value, "
     "Num Lock follows the keyboard's LED"},
    {Id::Vt, "vt", Value::None, Reader::Manager, "vt",
     "live on the VT that is the controlling terminal: its keyboard off (no key reaches the tty), Ctrl+Alt+Fn "
     "switching, nothing posted while another VT is on screen; all given back at the end"},
    {Id::VtPath, "vt=", Value::Text, Reader::Manager, "vt=/dev/ttyN", "the same on the VT /dev/ttyN"},
};

// Every element that begins with this (case-sensitively, untrimmed) is a device path.
inline constexpr std::string_view DevicePathPrefix = "/dev/";

// Replaces the framework's parameter string as a whole when it is set and not
// empty; the two are never merged.
inline constexpr const char *ParametersVariable = "VESK_NYX_EVDEV_KEYBOARD_PARAMETERS";

namespace detail {
// Whether text begins with the ASCII prefix; Char is char for keyview's bytes, char16_t for the plugin's text.
template <class Char>
constexpr bool beginsWith(std::basic_string_view<Char> text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, Char b) { return Char(a) == b; });
}
} // namespace detail

// The row of an element, or null for one that no reader knows.
template <class Char>
constexpr const Element *elementOf(std::basic_string_view<Char> element)
{
    for (const Element &row : Elements) {
        const bool whole = row.value == Value::None;
        if (detail::beginsWith(element, row.name) && (!whole || element.size() == row.name.size()))
            return &row;
    }
    return nullptr;
}

inline const Element *elementOf(const VString &element)
{
    return elementOf(std::u16string_view(element.utf16()));
}

// Whether value is one of the words a Choice row offers.
constexpr bool isChoiceOf(const Element &row, std::string_view value)
{
    std::string_view words = row.shown.substr(row.name.size());
    for (;;) {
        const size_t bar = words.find('|');
        if (words.substr(0, bar) == value)
            return true;
        if (bar == std::string_view::npos)
            return false;
        words.remove_prefix(bar + 1);
    }
}

// The row of id.
constexpr const Element &element(Id id)
{
    return *std::find_if(std::begin(Elements), std::end(Elements), [id](const Element &row) { return row.id == id; });
}

template <class Char>
constexpr bool isDevicePath(std::basic_string_view<Char> element)
{
    return detail::beginsWith(element, DevicePathPrefix);
}

inline bool isDevicePath(const VString &element)
{
    return isDevicePath(std::u16string_view(element.utf16()));
}

// The variable's bytes when it is set and not empty: the parameter string
// that a keyboard manager reads instead of the framework's.
inline std::optional<std::string> replacingParameters()
{
    std::optional<std::string> value = vgetenv(ParametersVariable);
    if (value && value->empty())
        value.reset();
    return value;
}

} // namespace VKeyboardParameters
