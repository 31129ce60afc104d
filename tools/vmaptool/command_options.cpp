/*
 * Registers options as name and setter pairs, then walks the arguments once, looking each name up
 * and letting its setter write straight into the caller's variable. The setters hold references,
 * so those variables must outlive the last parse.
 */
#include "command_options.h"

#include <algorithm>

#include "shown_text.h"

namespace {

struct LayoutOption {
    std::string_view name;
    std::string XkbLayoutNames::*field;
};

// The names are literals, which the string_view kept in each registered option needs: it doesn't
// own its text.
constexpr LayoutOption layoutOptions[] = {
    {"--layout", &XkbLayoutNames::layout},   {"--variant", &XkbLayoutNames::variant},
    {"--options", &XkbLayoutNames::options}, {"--model", &XkbLayoutNames::model},
    {"--rules", &XkbLayoutNames::rules},
};

} // namespace

void CommandOptions::value(std::string_view name, std::string &field)
{
    m_options.push_back({name, true, [&field](const char *value) { field = value; }});
}

void CommandOptions::value(std::string_view name, std::optional<std::string> &field)
{
    // Stays empty unless the option is given, so an empty value can be told from none.
    m_options.push_back({name, true, [&field](const char *value) { field = value; }});
}

void CommandOptions::flag(std::string_view name, bool &field)
{
    m_options.push_back({name, false, [&field](const char *) { field = true; }});
}

const CommandOptions::Option *CommandOptions::find(std::string_view name) const
{
    const auto found = std::find_if(m_options.begin(), m_options.end(),
                                    [&](const Option &option) { return option.name == name; });
    return found == m_options.end() ? nullptr : &*found;
}

// Fields set before a problem is met keep their new values.
std::optional<std::string> CommandOptions::parse(CommandArguments arguments) const
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string name = arguments[i];
        const Option *option = find(name);
        if (!option)
            return m_command + ": unknown option " + quotedText(name);
        if (!option->takesValue) {
            option->set(nullptr);
            continue;
        }
        if (i + 1 >= arguments.size())
            return m_command + ": " + name + " needs a value";
        // Takes the next argument whatever it looks like: "--layout --model" sets layout to
        // "--model".
        option->set(arguments[++i]);
    }
    return std::nullopt;
}

void addLayoutOptions(CommandOptions &options, XkbLayoutNames &names)
{
    for (const LayoutOption &option : layoutOptions)
        options.value(option.name, names.*option.field);
}
