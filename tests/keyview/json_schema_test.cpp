// keyview --json against its manual page: every line keyview writes, of every
// kind, is one JSON object that a script's reader takes, and carries the
// fields that keyview(1) shows for its kind, in that order and of those types
// (null where the page says a field may be); and every kind the page shows is
// written. The page's examples under JSON OUTPUT are the schema.

#include <gtest/gtest.h>
#include <linux/input.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "emulated_vt.h"
#include "json_object.h"
#include "keyview_process.h"
#include "one_keyboard_fixture.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"

namespace {

// What a line is: its event, or "node" for a line of --list-devices.
std::string kindOf(const std::vector<JsonMember> &members)
{
    if (!members.empty() && members.front().name == "event")
        return members.front().value;
    return members.empty() ? std::string() : members.front().name;
}

// The example objects of the page's JSON OUTPUT section, by kind: each
// between .EX and .EE, a line that begins with a space continuing the one before.
std::map<std::string, std::vector<JsonMember>> documentedKinds()
{
    std::ifstream page(KEYVIEW_MAN_PAGE);
    std::map<std::string, std::vector<JsonMember>> kinds;
    bool inSection = false, inExample = false;
    std::vector<std::string> objects;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH "))
            inSection = line == ".SH JSON OUTPUT";
        if (!inSection)
            continue;
        if (line == ".EX" || line == ".EE") {
            inExample = line == ".EX";
            continue;
        }
        if (!inExample)
            continue;
        for (size_t at; (at = line.find("\\-")) != std::string::npos;)
            line.erase(at, 1);  // roff's minus is the hyphen of the text
        if (line.starts_with(" ") && !objects.empty())
            objects.back() += line.substr(1);
        else
            objects.push_back(line);
    }
    for (const std::string &object : objects) {
        const std::optional<std::vector<JsonMember>> members = parseFlatJsonObject(object);
        EXPECT_TRUE(members) << "the page's example is no JSON object: " << object;
        if (members)
            kinds[kindOf(*members)] = *members;
    }
    return kinds;
}

std::string kindName(JsonMember::Kind kind)
{
    switch (kind) {
    case JsonMember::Kind::String: return "string";
    case JsonMember::Kind::Number: return "number";
    case JsonMember::Kind::Boolean: return "boolean";
    case JsonMember::Kind::Null: return "null";
    case JsonMember::Kind::Strings: return "list of strings";
    }
    return {};
}

// Null is taken where the page's example has a value: the page says which
// fields may be null, in words.
void expectDocumented(const std::string &line, const std::map<std::string, std::vector<JsonMember>> &documented,
                      std::set<std::string> &seen)
{
    const std::optional<std::vector<JsonMember>> members = parseFlatJsonObject(line);
    ASSERT_TRUE(members) << "not one JSON object: " << line;
    const std::string kind = kindOf(*members);
    seen.insert(kind);
    const auto example = documented.find(kind);
    ASSERT_NE(example, documented.end()) << "keyview(1) shows no line of the kind '" << kind << "': " << line;
    EXPECT_EQ(memberNames(*members), memberNames(example->second)) << line;
    for (size_t i = 0; i < members->size() && i < example->second.size(); ++i) {
        const JsonMember &written = (*members)[i], &shown = example->second[i];
        if (written.kind != JsonMember::Kind::Null) {
            EXPECT_EQ(kindName(written.kind), kindName(shown.kind)) << written.name << " in " << line;
        }
    }
}

class KeyviewJsonSchema : public KeyviewOnOneKeyboard<> {
protected:
    // Lines read into lines until one that begins with prefix (that one too).
    void readUntil(KeyviewProcess &keyview, const std::string &prefix)
    {
        for (std::optional<std::string> line; (line = keyview.readLine());) {
            lines.push_back(*line);
            if (line->starts_with(prefix))
                return;
        }
        ADD_FAILURE() << "no line beginning " << prefix << "\n" << keyview.standardError();
    }

    EmulatedVt vt{testbed, "tty1"};
    std::vector<std::string> lines;
};

TEST_F(KeyviewJsonSchema, EveryLineOfEveryKindCarriesTheFieldsTheManualPageShows)
{
    const std::map<std::string, std::vector<JsonMember>> documented = documentedKinds();
    ASSERT_FALSE(documented.empty()) << "no examples under JSON OUTPUT in " << KEYVIEW_MAN_PAGE;

    // A key, a switch of the layout group (Alt+Shift on us,ru), the VT left
    // and taken back, and the zap that quits.
    KeyviewProcess keyview(
        {"--json", "--exit-after", "20000", "-plugin", "evdevkeyboard:/dev/input/event0:keymap=us,ru:vt=/dev/tty1"});
    ASSERT_TRUE(keyview.started());
    readUntil(keyview, R"({"event":"deviceCount")");
    vt.sendSignalsTo(keyview.pid());
    keyboard.key(KEY_A, 1);
    keyboard.key(KEY_A, 0);
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_LEFTSHIFT, 1);
    readUntil(keyview, R"({"event":"group")");
    keyboard.key(KEY_LEFTSHIFT, 0);
    keyboard.key(KEY_LEFTALT, 0);
    vt.switchTo(2);
    readUntil(keyview, R"({"event":"vt")");
    vt.switchTo(1);
    readUntil(keyview, R"({"event":"vt")");
    keyboard.key(KEY_LEFTCTRL, 1);
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_BACKSPACE, 1);
    readUntil(keyview, R"({"event":"quit")");
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();

    KeyviewProcess list({"--list-devices", "--json"});
    ASSERT_TRUE(list.started());
    for (const std::string &line : list.readAllLines())
        lines.push_back(line);
    EXPECT_EQ(list.wait(), 0) << list.standardError();

    std::set<std::string> seen;
    for (const std::string &line : lines)
        expectDocumented(line, documented, seen);
    for (const auto &[kind, example] : documented)
        EXPECT_TRUE(seen.count(kind)) << "keyview(1) shows the kind '" << kind << "', which this run did not write";
}

TEST(KeyviewJsonLines, TheReaderTakesJsonObjectsAndNothingElse)
{
    const std::optional<std::vector<JsonMember>> members =
        parseFlatJsonObject(R"({"a":"x\"y","b":-12,"c":true,"d":null,"e":["p","q"],"f":[]})");
    ASSERT_TRUE(members);
    EXPECT_EQ(memberNames(*members), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ((*members)[0].value, "x\"y");
    EXPECT_EQ(parseFlatJsonObject(R"({"t":"\u00ea\u001b"})")->front().value, "\xc3\xaa\x1b");
    EXPECT_EQ((*members)[4].value, "p\nq\n");
    for (const char *notJson : {"", "{", R"({"a":1,})", R"({"a":01})", R"({"a":1} x)", "{\"a\":\"tab\t\"}",
                                R"({a:1})", R"({"a":'x'})", R"({"a":1}{"b":2})", R"({"a":[1]})", R"({"a":nul})"})
        EXPECT_FALSE(parseFlatJsonObject(notJson)) << notJson;
}

} // namespace
