#pragma once
// The options of a command line: names in any order, each but a flag followed
// by its value, the last one given winning. The layout options that choose an
// XKB layout are one table, shared by the commands that compile a layout.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command.h"
#include "xkb_system.h"

class CommandOptions {
public:
    // command names the command in the messages ("compare: unknown option '--frob'").
    explicit CommandOptions(std::string command) : m_command(std::move(command)) {}

    // An option whose value goes into field.
    void value(std::string_view name, std::string &field);
    void value(std::string_view name, std::optional<std::string> &field);
    // An option without a value: given, it sets field to true.
    void flag(std::string_view name, bool &field);

    // Sets the fields of the options given; on a wrong option, or one without
    // its value, says what is wrong instead.
    std::optional<std::string> parse(CommandArguments arguments) const;

private:
    struct Option {
        std::string_view name;
        bool takesValue;
        std::function<void(const char *)> set;
    };
    const Option *find(std::string_view name) const;

    std::string m_command;
    std::vector<Option> m_options;
};

// --layout, --variant, --options, --model and --rules, each into its field of
// names (rules evdev and model pc105 unless given).
void addLayoutOptions(CommandOptions &options, XkbLayoutNames &names);
