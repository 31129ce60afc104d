/*
 * Keeps the old state as an optional, so a variable that was unset is told apart from one that was
 * empty.
 */
#include "scoped_environment.h"

#include <cstdlib>

ScopedEnvironment::ScopedEnvironment(const char *name, std::optional<std::string> value) : m_name(name)
{
    // Copied before the change, because setenv may invalidate what getenv returned.
    if (const char *previous = std::getenv(name))
        m_previous = previous;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_previous)
        setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}
