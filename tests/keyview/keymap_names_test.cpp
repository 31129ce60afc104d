// The keymap names that the tools list and suggest, held against the
// plugin's own resolution of keymap=NAME: every name listed resolves to its
// file, nothing else is listed, and a name found nowhere is explained with
// the folders searched and the names nearest it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "keymapfile_fixture.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vkeymapfile.h"
#include "vkeymapname.h"
#include "vkeymapname_search.h"

namespace {

using Names = std::vector<std::string>;

const Names Shipped = {"be", "cz", "de", "de-nodeadkeys", "dk", "ee", "fr", "us", "us,ru", "us-intl"};

struct NearestCase {
    const char *given;
    Names nearest;
};

const NearestCase NearestCases[] = {
    {"DE", {"de"}},                              // another case, and only that
    {"US,RU", {"us,ru"}},
    {"deu", {"de"}},                             // a letter too many
    {"fra", {"fr"}},
    {"de-nodeadkey", {"de-nodeadkeys", "de"}},   // the beginning of a name, then its layout
    {"us-intel", {"us-intl", "us"}},             // a letter too many, then the layout
    {"de-mine", {"de"}},                         // a variant that is not there: its layout
    {"d", {"de", "dk"}},                         // a short name: one letter away only
    {"xyzzy", {}},
    {"dvorak", {}},
};

TEST(KeymapNames, TheNearestOfTheShippedNames)
{
    for (const NearestCase &c : NearestCases)
        EXPECT_EQ(nearestKeymapNames(c.given, Shipped), c.nearest) << c.given;
}

void makeKeymap(const std::string &path)
{
    ASSERT_TRUE(writeKeymapFile(VString::fromLocal8Bit(path), &letterARecord, 1, nullptr, 0));
}

TEST(KeymapNames, EveryNameListedResolvesToItsFileAndNothingElseIsListed)
{
    const TempDir first, second;
    makeKeymap(first.file("de.vmap"));
    makeKeymap(first.file("us,ru.vmap"));
    makeKeymap(second.file("de.vmap"));
    makeKeymap(second.file("fr.vmap"));
    ASSERT_EQ(::mkfifo(first.file("fifo.vmap").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(first.file("folder.vmap").c_str(), 0700), 0);
    first.write("README", "not a keymap");
    first.write(".vmap", "no name");
    const ScopedEnvironment path("VESK_KEYMAP_PATH", first.path() + ":" + second.path());

    EXPECT_EQ(keymapNamesIn(VString::fromLocal8Bit(first.path())), (Names{"de", "us,ru"}));
    const Names available = availableKeymapNames();
    EXPECT_EQ(available, (Names{"de", "fr", "us,ru"})) << "each name once, whichever folder has it";
    for (const std::string &name : available) {
        EXPECT_TRUE(isKeymapName(VString::fromLocal8Bit(name))) << name;
        const std::string file = keymapFileFor(VString::fromLocal8Bit(name)).toLocal8Bit();
        EXPECT_TRUE(file == first.file(name + ".vmap") || file == second.file(name + ".vmap")) << name << ": " << file;
        EXPECT_TRUE(readKeymapFile(VString::fromLocal8Bit(file)).has_value()) << file;
    }
    for (const char *passedOver : {"fifo", "folder"})
        EXPECT_EQ(keymapFileFor(passedOver).toLocal8Bit(), passedOver) << "not resolved, not listed";
}

TEST(KeymapNames, ANameFoundNowhereIsToldWhereItWasLookedForAndWhatIsNear)
{
    const TempDir first, second;
    makeKeymap(first.file("de.vmap"));
    makeKeymap(second.file("de-nodeadkeys.vmap"));
    const ScopedEnvironment path("VESK_KEYMAP_PATH", first.path() + ":" + second.path());

    EXPECT_EQ(explainUnknownKeymapName("deu"),
              (Names{"no such file, and no keymap deu.vmap in " + first.path() + " or " + second.path(),
                     "the nearest keymap name is de; 'vmaptool list' shows them all"}));
    EXPECT_EQ(explainUnknownKeymapName("de-nodeadkey"),
              (Names{"no such file, and no keymap de-nodeadkey.vmap in " + first.path() + " or " + second.path(),
                     "the nearest keymap names are de-nodeadkeys and de; 'vmaptool list' shows them all"}));
    EXPECT_EQ(explainUnknownKeymapName("xyzzy").back(), "'vmaptool list' shows the keymaps there are");
}

TEST(KeymapNames, AValueIsANameOnlyWhereNoFileCanBeMeant)
{
    const TempDir dir;
    const std::string file = dir.write("de", "a file named as a keymap");
    EXPECT_TRUE(isKeymapName("de"));
    EXPECT_TRUE(isKeymapName("us,ru"));
    EXPECT_FALSE(isKeymapName(""));
    EXPECT_FALSE(isKeymapName("./de"));
    EXPECT_FALSE(isKeymapName(VString::fromLocal8Bit(file)));
    EXPECT_EQ(keymapFileFor(VString::fromLocal8Bit(file)).toLocal8Bit(), file);
}

} // namespace
