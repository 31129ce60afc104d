/*
 * Feeds JSON texts to readPluginKeys() and compares the outcome with the expected list of keys, or
 * with nothing where the text must be refused. One parameterized test runs over the whole table,
 * so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "vpluginkeys_p.h"

namespace {

struct KeysCase {
    const char *name;
    std::string_view json;
    // An empty list is not a refusal: {"Keys": []} is accepted and holds no keys, while a text
    // without "Keys" gives nothing.
    std::optional<VStringList> keys;  // nothing: refused
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const KeysCase &c, std::ostream *out)
{
    *out << c.name;
}

// The rows with malformed numbers also carry a valid "Keys" list, so only the number, such as 01
// or 1e, can be the cause of the refusal.
const KeysCase keysCases[] = {
    {"one_key", R"({"Keys": ["EvdevKeyboard"]})", VStringList{"EvdevKeyboard"}},
    {"other_members_skipped", R"({"Version": 1.5e3, "Nested": {"a": [true, null, -0.25]}, "Keys": ["A", "B"]})",
     VStringList{"A", "B"}},
    {"escapes", R"({"Keys": ["\u0045vdev\"K\\"]})", VStringList{"Evdev\"K\\"}},
    {"empty_list", R"({"Keys": []})", VStringList{}},
    {"no_keys", R"({"Other": 1})", std::nullopt},
    {"keys_not_texts", R"({"Keys": [1]})", std::nullopt},
    {"not_an_object", R"(["Keys"])", std::nullopt},
    {"trailing_bytes", R"({"Keys": ["A"]} x)", std::nullopt},
    {"leading_plus", R"({"N": +1, "Keys": ["A"]})", std::nullopt},
    {"leading_zero", R"({"N": 01, "Keys": ["A"]})", std::nullopt},
    {"bare_fraction", R"({"N": .5, "Keys": ["A"]})", std::nullopt},
    {"dangling_point", R"({"N": 1., "Keys": ["A"]})", std::nullopt},
    {"dangling_exponent", R"({"N": 1e, "Keys": ["A"]})", std::nullopt},
    {"unfinished", R"({"Keys": ["A")", std::nullopt},
};

class PluginKeys : public testing::TestWithParam<KeysCase> {};

TEST_P(PluginKeys, ReadsOnlyStrictJson)
{
    EXPECT_EQ(readPluginKeys(GetParam().json), GetParam().keys);
}

// gtest builds test names from the returned text, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Metadata, PluginKeys, testing::ValuesIn(keysCases),
                         [](const testing::TestParamInfo<KeysCase> &info) { return std::string(info.param.name); });

} // namespace
