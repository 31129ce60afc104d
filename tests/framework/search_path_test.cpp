// VESK_PLUGIN_PATH and VESK_KEYMAP_PATH: the directories searched for plugin
// modules and for keymap names, where an empty entry stands for the
// directory that belongs to the framework library.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "scoped_environment.h"
#include "vkeymapdirectories.h"
#include "vpluginloader.h"

namespace {

struct SearchPathCase {
    const char *name;
    std::optional<const char *> value;   // the variable; none: unset
    std::vector<const char *> searched;  // "@" is the library's own directory
};

void PrintTo(const SearchPathCase &c, std::ostream *out)
{
    *out << c.name;
}

const SearchPathCase searchPathCases[] = {
    {"unset", std::nullopt, {"@"}},
    {"empty", "", {"@"}},
    {"one_empty_entry", ":", {"@"}},
    {"own_directory_after_mine", "/mine:", {"/mine", "@"}},
    {"own_directory_before_mine", ":/mine", {"@", "/mine"}},
    {"own_directory_between", "/a::/b", {"/a", "@", "/b"}},
    {"mine_alone", "/mine", {"/mine"}},
    {"in_order", "/b:/a", {"/b", "/a"}},
    {"a_directory_again_is_searched_once", "/a:/b:/a", {"/a", "/b"}},
    {"own_directory_named_and_empty", "@:", {"@"}},
};

struct SearchedVariable {
    const char *variable;
    const char *own;
    std::function<VStringList()> directories;
};

const SearchedVariable searchedVariables[] = {
    {"VESK_PLUGIN_PATH", VESK_BUILD_PLUGIN_DIR, [] { return VGenericPluginFactory::pluginDirectories(); }},
    {"VESK_KEYMAP_PATH", VESK_BUILD_KEYMAP_DIR, [] { return keymapDirectories(); }},
};

std::string substituteOwn(const char *text, const char *own)
{
    std::string result = text;
    for (size_t at; (at = result.find('@')) != std::string::npos;)
        result.replace(at, 1, own);
    return result;
}

class SearchPath : public testing::TestWithParam<SearchPathCase> {};

TEST_P(SearchPath, EmptyEntriesStandForTheOwnDirectory)
{
    const SearchPathCase &c = GetParam();
    for (const SearchedVariable &variable : searchedVariables) {
        std::optional<std::string> value;
        if (c.value)
            value = substituteOwn(*c.value, variable.own);
        const ScopedEnvironment environment(variable.variable, value);
        VStringList expected;
        for (const char *directory : c.searched)
            expected.push_back(VString::fromLocal8Bit(substituteOwn(directory, variable.own)));
        EXPECT_EQ(variable.directories(), expected) << variable.variable << "=" << value.value_or("(unset)");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SearchPath, testing::ValuesIn(searchPathCases),
                         [](const testing::TestParamInfo<SearchPathCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
