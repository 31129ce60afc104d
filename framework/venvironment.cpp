/*
 * Copies an environment variable's value, keeping unset distinct from empty.
 */
#include "venvironment.h"

#include <cstdlib>

std::optional<std::string> vgetenv(const char *name)
{
    if (const char *value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}
