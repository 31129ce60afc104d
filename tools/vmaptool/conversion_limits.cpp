/*
 * Tallies notes by the exact wording of their kind: a linear search finds it, a repeat only raises
 * its count, and the later example is dropped.
 */
#include "conversion_limits.h"

#include <algorithm>

void ConversionLimits::note(const std::string &what, const std::string &example)
{
    auto found = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind &k) { return k.what == what; });
    if (found == m_kinds.end())
        m_kinds.push_back({what, example, 1});
    else
        ++found->count;
}

std::vector<std::string> ConversionLimits::lines() const
{
    std::vector<std::string> out;
    for (const Kind &kind : m_kinds)
        out.push_back(std::to_string(kind.count) + " × " + kind.what + " (e.g. " + kind.example + ")");
    return out;
}
