#pragma once
// What the keymap text tests read back of a text: its record lines.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The lines that are no comment, blanks squeezed: the columns are for people.
inline std::vector<std::string> recordLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with('#'))
            lines.push_back(std::regex_replace(line, std::regex(" +"), " "));
    return lines;
}
