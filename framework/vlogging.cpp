#include "vlogging.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rule {
    std::string pattern;  // category name pattern, '*' matching any run
    bool debugOnly;       // "name.debug=..." rather than "name=..."
    bool enabled;
};

// Every live category and the rules in force. Never destroyed: categories
// with static storage in modules and tools unregister during exit.
struct Registry {
    std::vector<VLoggingCategory *> categories;
    std::vector<Rule> rules;
    std::shared_ptr<const VMessageHandler> handler;
};

// The whole text has to match. On a mismatch the latest '*' swallows one more character and
// matching resumes behind it: for "a*c" and "abcc" the star first takes "b", finds text left over
// after the first 'c', then takes "bc" and succeeds.
bool globMatch(std::string_view pattern, std::string_view text)
{
    // Iterative matcher with one back-track point per '*'.
    size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        // Tested before plain equality, so that a '*' in the text cannot use up the wildcard as an
        // ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p, ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty run, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<Rule> parseRules(std::string_view text)
{
    std::vector<Rule> rules;
    while (!text.empty()) {
        const size_t end = text.find_first_of(";\n");
        std::string_view item = trim(text.substr(0, end));
        // The last item has no separator: end is npos, substr() above took all that was left, and
        // the emptied text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = trim(item.substr(0, eq));
        const std::string_view value = trim(item.substr(eq + 1));
        // A malformed item is dropped silently and the remaining ones still apply. The comparison
        // is exact, so "True" is dropped as well.
        if (key.empty() || (value != "true" && value != "false"))
            continue;
        bool debugOnly = false;
        if (key.ends_with(".debug")) {
            // Cuts the six characters of ".debug": "vesk.nyx.input.debug" becomes
            // "vesk.nyx.input", which is what category names are matched against.
            key.remove_suffix(6);
            debugOnly = true;
        } else if (key.ends_with(".warning")) {
            continue;  // warnings are always written
        }
        rules.push_back({std::string(key), debugOnly, value == "true"});
    }
    return rules;
}

Registry &registry()
{
    // Built on first use, so a category with static storage in another source file finds the
    // environment's rules already parsed, whatever the order of initialization.
    static Registry *instance = [] {
        auto *r = new Registry;
        if (const char *env = std::getenv("VESK_LOGGING_RULES"))
            r->rules = parseRules(env);
        return r;
    }();
    return *instance;
}

bool debugEnabledBy(const std::vector<Rule> &rules, const char *name)
{
    // Debug stays off unless a rule matches. With "vesk.*=true;vesk.nyx=false" the category
    // vesk.nyx ends up off; in the opposite order it would be on.
    bool enabled = false;
    for (const Rule &rule : rules)  // later rules win
        if (globMatch(rule.pattern, name))
            enabled = rule.enabled;
    return enabled;
}

} // namespace

// Only the pointer to the name is kept, so the name must outlive the category.
VLoggingCategory::VLoggingCategory(const char *name) : m_name(name)
{
    Registry &r = registry();
    r.categories.push_back(this);
    setDebugEnabled(debugEnabledBy(r.rules, m_name));
}

VLoggingCategory::~VLoggingCategory()
{
    Registry &r = registry();
    // Without this, a later setFilterRules() would write through a dangling pointer.
    std::erase(r.categories, this);
}

VLoggingCategory &VLoggingCategory::defaultCategory()
{
    static VLoggingCategory category("default");
    return category;
}

void VLoggingCategory::setFilterRules(std::string_view rules)
{
    Registry &r = registry();
    r.rules = parseRules(rules);
    for (VLoggingCategory *category : r.categories)
        category->setDebugEnabled(debugEnabledBy(r.rules, category->categoryName()));
}

void vWriteMessageToStandardError(VMsgType, const char *category, const std::string &message)
{
    std::string line;
    if (std::strcmp(category, "default") != 0) {
        line += category;
        line += ": ";
    }
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

VMessageHandler vInstallMessageHandler(VMessageHandler handler)
{
    Registry &r = registry();
    std::shared_ptr<const VMessageHandler> next;
    if (handler)
        next = std::make_shared<const VMessageHandler>(std::move(handler));
    // Drops only the registry's reference; a vLogMessage() call still running the old handler
    // holds its own. The result is empty if the default output was in force, and installing that
    // empty handler restores it.
    std::shared_ptr<const VMessageHandler> previous = std::exchange(r.handler, std::move(next));
    return previous ? *previous : VMessageHandler();
}

void vLogMessage(VMsgType type, const VLoggingCategory &category, const std::string &message)
{
    // A copy: a handler may itself log or swap handlers, and must outlive its call.
    const std::shared_ptr<const VMessageHandler> handler = registry().handler;
    if (handler)
        (*handler)(type, category.categoryName(), message);
    else
        vWriteMessageToStandardError(type, category.categoryName(), message);
}

void vLogPrintf(VMsgType type, const VLoggingCategory &category, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vFormatArguments(format, args);
    va_end(args);
    vLogMessage(type, category, text);
}

void vWarning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vFormatArguments(format, args);
    va_end(args);
    vLogMessage(VMsgType::Warning, VLoggingCategory::defaultCategory(), text);
}

void vErrnoWarning(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vFormatArguments(format, args);
    va_end(args);
    char buffer[256];
    // GNU strerror_r: returns the message, which may or may not be in buffer.
    const char *reason = strerror_r(code, buffer, sizeof buffer);
    text += " (";
    text += reason;
    text += ')';
    vLogMessage(VMsgType::Warning, VLoggingCategory::defaultCategory(), text);
}

std::string vFormatArguments(const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}
