#include "vownlibrary_p.h"

#include <algorithm>
#include <optional>

#include "venvironment.h"

VStringList searchPath(const char *variable, const std::string &own)
{
    const std::optional<std::string> value = vgetenv(variable);
    const VString ownDirectory = VString::fromLocal8Bit(own);
    VStringList directories;
    const auto add = [&](const VString &directory) {
        if (!directory.isEmpty() && std::find(directories.begin(), directories.end(), directory) == directories.end())
            directories.push_back(directory);
    };
    if (!value || value->empty()) {
        add(ownDirectory);
        return directories;
    }
    for (const VString &entry : VString::fromLocal8Bit(*value).split(u':'))
        add(entry.isEmpty() ? ownDirectory : entry);
    return directories;
}
