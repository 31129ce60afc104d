#pragma once
// Logging: named categories, rules from VESK_LOGGING_RULES, a swappable handler.
//
// A debug line is built only when its category enables debug output; warnings
// are always written. Rules look like "vesk.nyx.input.debug=true", several
// separated by ';', '*' matching any run of characters; later rules win.
// By default every line goes to standard error, one line per message.
//
//   vCDebug(cat) << "Adding keyboard at" << path;   // items joined by one space,
//                                                   // text values in double quotes
//   vCDebugF(cat, "keycode=%3d", code);             // printf-style, checked by the compiler
//   vWarning("Could not open keymap file '%s'", path.toLocal8Bit().c_str());  // default category

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "vstring.h"

enum class VMsgType { Debug, Warning };

class VLoggingCategory {
public:
    explicit VLoggingCategory(const char *name);
    ~VLoggingCategory();
    VLoggingCategory(const VLoggingCategory &) = delete;
    VLoggingCategory &operator=(const VLoggingCategory &) = delete;

    const char *categoryName() const { return m_name; }
    bool isDebugEnabled() const { return m_debug; }
    void setDebugEnabled(bool on) { m_debug = on; }

    // The category of printf-style warnings, named "default".
    static VLoggingCategory &defaultCategory();
    // Replaces the rules (as if VESK_LOGGING_RULES held them) and applies them to
    // every category; an empty text turns debug off everywhere.
    static void setFilterRules(std::string_view rules);

private:
    const char *m_name;
    bool m_debug = false;
};

// Receives every line that is written, with its level and category name.
using VMessageHandler = std::function<void(VMsgType, const char *category, const std::string &message)>;
// Installs handler (an empty one restores the standard-error output); returns the previous one.
VMessageHandler vInstallMessageHandler(VMessageHandler handler);
// The default output: one line on standard error, "category: message", or the
// bare message for the default category. A handler may pass lines on to it.
void vWriteMessageToStandardError(VMsgType type, const char *category, const std::string &message);

// Writes one finished line through the installed handler.
void vLogMessage(VMsgType type, const VLoggingCategory &category, const std::string &message);
void vLogPrintf(VMsgType type, const VLoggingCategory &category, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The text of a printf format and its arguments, for a handler of another
// library's messages (arguments is used up).
std::string vFormatArguments(const char *format, va_list arguments) __attribute__((format(printf, 1, 0)));

// printf-style warning in the default category.
void vWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
// printf-style warning in the default category, followed by " (" + strerror(code) + ")".
void vErrnoWarning(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A flag value of a registered enumeration, printed by enumerator names:
// "VDeviceTypes(Device_Mouse|Device_Keyboard)".
struct VFlagName {
    const char *name;
    uint32_t value;
};
struct VFlagsValue {
    const char *typeName;                    // e.g. "VDeviceTypes"
    std::initializer_list<VFlagName> names;  // single-bit enumerators, in declaration order
    uint32_t value;
};

// Builds one line from items separated by one space; written when destroyed.
class VDebug {
public:
    VDebug(VMsgType type, const VLoggingCategory &category) : m_type(type), m_category(category) {}
    ~VDebug();
    VDebug(const VDebug &) = delete;
    VDebug &operator=(const VDebug &) = delete;

    VDebug &operator<<(const char *text);          // as it is
    VDebug &operator<<(std::string_view text);     // as it is
    VDebug &operator<<(const VString &text);       // in double quotes
    VDebug &operator<<(const std::string &text);   // in double quotes
    VDebug &operator<<(const VStringList &list);   // ("a", "b")
    VDebug &operator<<(bool value);                // true / false
    VDebug &operator<<(char c);
    VDebug &operator<<(int value);
    VDebug &operator<<(unsigned value);
    VDebug &operator<<(long value);
    VDebug &operator<<(unsigned long value);
    VDebug &operator<<(long long value);
    VDebug &operator<<(unsigned long long value);
    VDebug &operator<<(double value);
    VDebug &operator<<(const void *pointer);
    VDebug &operator<<(const VFlagsValue &flags);

private:
    void separate();
    void appendQuoted(std::string_view text);
    VMsgType m_type;
    bool m_first = true;
    const VLoggingCategory &m_category;
    std::string m_line;
};

#define vCDebug(category)                                                                    \
    for (bool vesk_debug_on_ = (category).isDebugEnabled(); vesk_debug_on_; vesk_debug_on_ = false) \
    VDebug(VMsgType::Debug, (category))

#define vCDebugF(category, ...)                                                  \
    do {                                                                         \
        if ((category).isDebugEnabled())                                         \
            vLogPrintf(VMsgType::Debug, (category), __VA_ARGS__);                \
    } while (0)

#define vCWarning(category) VDebug(VMsgType::Warning, (category))
