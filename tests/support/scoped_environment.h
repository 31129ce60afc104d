#pragma once
// ScopedEnvironment: sets (or, with nothing, unsets) an environment variable
// for its lifetime; the old state comes back afterwards.

#include <optional>
#include <string>

class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};
