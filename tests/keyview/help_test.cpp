// keyview --help as a person reads it: its list of the plugin's parameters
// is the grammar's table, every row with its whole help, in the table's
// order, wrapped within a terminal's width.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "keyview_process.h"
#include "vkeyboardparameters.h"

namespace {

constexpr std::string_view ListStart = "Parameters of evdevkeyboard, separated by ':':";
constexpr size_t DescriptionColumn = 28;

// The lines of the parameter list.
std::vector<std::string> parameterLines(const std::vector<std::string> &lines)
{
    auto line = std::find(lines.begin(), lines.end(), ListStart);
    if (line == lines.end())
        return {};
    const auto end = std::find_if(line + 1, lines.end(), [](const std::string &l) { return !l.starts_with("  "); });
    return {line + 1, end};
}

// The entries of the parameter list: each name with its description, the
// lines it is wrapped over joined by single spaces.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::vector<std::string> &listLines)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string &line : listLines) {
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        if (!name.empty())
            entries.emplace_back(name, std::string());
        if (entries.empty() || line.size() <= DescriptionColumn)
            continue;
        std::string &description = entries.back().second;
        description += (description.empty() ? "" : " ") + line.substr(DescriptionColumn);
    }
    return entries;
}

TEST(KeyviewHelp, ListsTheDevicePathsThenEveryRowOfTheTableWithItsWholeHelp)
{
    KeyviewProcess keyview({"--help"});
    ASSERT_TRUE(keyview.started());
    const std::vector<std::string> lines = keyview.readAllLines();
    EXPECT_EQ(keyview.wait(), 0);

    const std::vector<std::string> listLines = parameterLines(lines);
    const auto entries = entriesOf(listLines);
    ASSERT_EQ(entries.size(), std::size(VKeyboardParameters::Elements) + 1) << "a device path entry, then the rows";
    EXPECT_EQ(entries[0].first, "/dev/input/eventN");
    for (size_t i = 0; i < std::size(VKeyboardParameters::Elements); ++i) {
        const VKeyboardParameters::Element &row = VKeyboardParameters::Elements[i];
        EXPECT_EQ(entries[i + 1].first, row.shown);
        EXPECT_EQ(entries[i + 1].second, row.help) << row.shown;
    }
    for (const std::string &line : listLines)
        EXPECT_LE(line.size(), 80u) << line;
}

} // namespace
