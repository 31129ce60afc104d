// keyview --help as a person reads it: its list of the plugin's parameters
// is the grammar's table, every row with its whole help, in the table's
// order, wrapped within a terminal's width. And the version and the errors of
// a command line, which name an option as it was typed.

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

TEST(KeyviewCommandLine, ShortVersionOptionPrintsTheVersion)
{
    KeyviewProcess longForm({"--version"}), shortForm({"-V"});
    ASSERT_TRUE(longForm.started() && shortForm.started());
    const std::vector<std::string> version = longForm.readAllLines();
    ASSERT_EQ(version.size(), 1u);
    EXPECT_TRUE(version[0].starts_with("keyview ")) << version[0];
    EXPECT_EQ(shortForm.readAllLines(), version);
    EXPECT_EQ(shortForm.wait(), 0);
}

struct CommandLineError {
    std::vector<std::string> arguments;
    std::string error;
};

TEST(KeyviewCommandLine, AnOptionWithoutItsValueIsNamedAsTyped)
{
    const CommandLineError cases[] = {
        {{"--exit-after"}, "keyview: option --exit-after needs a value"},
        {{"-exit-after"}, "keyview: option -exit-after needs a value"},
        {{"-exit-after=0"}, "keyview: option -exit-after needs a number of milliseconds greater than 0, not '0'"},
        {{"--exit-after", "soon"},
         "keyview: option --exit-after needs a number of milliseconds greater than 0, not 'soon'"},
        {{"--plugin"}, "keyview: option --plugin needs a value"},
        {{"-plugin="}, "keyview: option -plugin needs a plugin key"},
        {{"--restore-vt="}, "keyview: option --restore-vt needs the path of a VT"},
        {{"-restore-vt"}, "keyview: option -restore-vt needs a value"},
    };
    for (const CommandLineError &c : cases) {
        KeyviewProcess keyview(c.arguments);
        ASSERT_TRUE(keyview.started());
        EXPECT_EQ(keyview.wait(), 2);
        EXPECT_EQ(keyview.standardError(), c.error + "\nTry 'keyview --help'.\n") << c.arguments[0];
    }
}

} // namespace
