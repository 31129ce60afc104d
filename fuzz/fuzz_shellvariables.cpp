// libFuzzer target: arbitrary bytes as a configuration file of shell
// assignments (/etc/vconsole.conf, /etc/default/keyboard).
//
// Checked: a text is read whole or refused with a reason that names a line
// of it; a text read gives names of the shell's kind; the same text with a
// comment line in front reads the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vshellvariables.h"

namespace {

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

bool isName(const std::string &name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (const char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string problem;
    const std::optional<VShellVariables> variables = parseShellVariables(text, &problem);
    check(variables.has_value() == problem.empty());
    if (variables) {
        for (const auto &[name, value] : *variables)
            check(isName(name));
    } else {
        check(problem.rfind("line ", 0) == 0);
    }
    const std::optional<VShellVariables> commented = parseShellVariables("# a comment\n" + std::string(text));
    check(commented == variables);
    return 0;
}
