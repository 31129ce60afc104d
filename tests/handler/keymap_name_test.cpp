// keymap=NAME: a value that opens no file is a keymap of the keymap
// directories, and every value that opens a file still opens that file.

#include <linux/input.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "handler_fixture.h"
#include "scoped_environment.h"
#include "vkeymapfile.h"

namespace {

// KEY_A and KEY_Q swapped, with Left Shift.
const std::vector<VKeymap::KeymapEntry> swappedKeymap = {
    {KEY_A, u'q', 0x51, 0x00, VKeymap::Letter, 0},
    {KEY_A, u'Q', 0x51, 0x01, VKeymap::Letter, 0},
    {KEY_Q, u'a', 0x41, 0x00, VKeymap::Letter, 0},
    {KEY_Q, u'A', 0x41, 0x01, VKeymap::Letter, 0},
    {KEY_LEFTSHIFT, 0xffff, 0x01000020, 0x00, VKeymap::Modifier, VKeymap::ModShiftBit},
};

// Runs the test in a fresh current directory, where a value is opened as the handler opens it.
class ScopedCurrentDirectory {
public:
    // The old directory is read before the body changes it. The setting belongs to the whole
    // process, so it has to be put back for the tests that follow.
    explicit ScopedCurrentDirectory(const std::string &path) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~ScopedCurrentDirectory() { std::filesystem::current_path(m_previous); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory &) = delete;
    ScopedCurrentDirectory &operator=(const ScopedCurrentDirectory &) = delete;

private:
    std::filesystem::path m_previous;
};

// The source the handler's records should come from; the test's switch picks its checks by this
// value.
enum class Loaded { Builtin, BuildTreeUs, Swapped, FileInCurrentDirectory };
enum class InCurrentDirectory { Nothing, File, Directory };

struct NameCase {
    const char *name;
    const char *value;
    // Nothing and "" are separate cases, a variable that is unset and one that is set but empty;
    // both should lead to the build tree's keymap.
    std::optional<const char *> keymapPath;  // VESK_KEYMAP_PATH; "@" is the folder with qwerty-swapped.vmap
    InCurrentDirectory present;              // what is at the value's path in the current directory
    Loaded loaded;
    // Shows which records are really in use: only the swapped keymap makes this key type q.
    const char16_t *keyAText;                // what KEY_A types
    // Null means that no warning at all may appear, not that warnings go unchecked.
    const char *warning = nullptr;
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const NameCase &c, std::ostream *out)
{
    *out << c.name;
}

// In variable_directories_in_order the value becomes "/nonexistent/keymaps::" followed by the
// keymaps folder, so neither a missing directory nor an empty element may stop the search. In
// variable_replaces_the_build_tree that folder has no us.vmap, so "us" falls back to the built-in
// keymap with a warning, although the build tree has such a file.
const NameCase nameCases[] = {
    {"build_tree_keymap", "us", std::nullopt, InCurrentDirectory::Nothing, Loaded::BuildTreeUs, u"a"},
    {"empty_variable_is_as_if_unset", "us", "", InCurrentDirectory::Nothing, Loaded::BuildTreeUs, u"a"},
    {"variable_directories_in_order", "qwerty-swapped", "/nonexistent/keymaps::@", InCurrentDirectory::Nothing,
     Loaded::Swapped, u"q"},
    {"variable_replaces_the_build_tree", "us", "@", InCurrentDirectory::Nothing, Loaded::Builtin, u"a",
     "Could not open keymap file 'us'"},
    {"existing_file_wins", "qwerty-swapped", "@", InCurrentDirectory::File, Loaded::FileInCurrentDirectory, u"a"},
    {"directory_is_no_file", "qwerty-swapped", "@", InCurrentDirectory::Directory, Loaded::Swapped, u"q"},
    {"name_found_nowhere", "nosuch", "@", InCurrentDirectory::Nothing, Loaded::Builtin, u"a",
     "Could not open keymap file 'nosuch'"},
    {"value_with_slash_is_never_a_name", "./qwerty-swapped", "@", InCurrentDirectory::Nothing, Loaded::Builtin,
     u"a", "Could not open keymap file './qwerty-swapped'"},
    {"name_is_not_given_the_suffix_twice", "qwerty-swapped.vmap", "@", InCurrentDirectory::Nothing,
     Loaded::Builtin, u"a", "Could not open keymap file 'qwerty-swapped.vmap'"},
};

// HandlerTest is already a gtest fixture, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class KeymapNameTest : public HandlerTest, public ::testing::WithParamInterface<NameCase> {
protected:
    bool waitForKeyEvents(size_t count)
    {
        // Accepts more events than asked for, so one that arrives early does not make the wait
        // fail.
        return EmulatedDevice::waitFor([&] { return receiver.keyEvents().size() >= count; });
    }

    // Kept apart from the working directory, so that the swapped file can be reached only through
    // the variable and never as a relative path.
    TempDir keymaps;
    TempDir workingDirectory;
    RecordingReceiver receiver;
};

} // namespace

// Sets up the files, the current directory, the variable and the log before the handler is made,
// because the keymap is chosen while the handler is constructed. The result is then checked from
// three sides: the loaded records, the log, and the text of a real key press.
TEST_P(KeymapNameTest, ValueOpensAFileOrNamesAKeymap)
{
    const NameCase &c = GetParam();
    // Written for every case, including those that must not find it, so a wrong lookup would show.
    const std::string swappedFile = keymaps.file("qwerty-swapped.vmap");
    ASSERT_TRUE(writeKeymapFile(VString(swappedFile), swappedKeymap.data(), uint32_t(swappedKeymap.size()), nullptr,
                                0));
    // Has to come before the file or directory below is made, since those use c.value as a
    // relative path. As a local it is undone before the fixture removes the directory.
    const ScopedCurrentDirectory cwd(workingDirectory.path());
    if (c.present == InCurrentDirectory::File) {
        // This file has the same name as the swapped keymap but four records against its five, so
        // keymapSize() tells which one was opened.
        ASSERT_TRUE(writeKeymapFile(VString(c.value), smallKeymap().data(), uint32_t(smallKeymap().size()), nullptr,
                                    0));
    }
    if (c.present == InCurrentDirectory::Directory)
        std::filesystem::create_directory(c.value);
    std::optional<std::string> keymapPath;
    if (c.keymapPath)
        keymapPath = substitute(*c.keymapPath, keymaps.path());
    // Stays in force until the test ends, and must be set before makeHandler() looks the name up.
    const ScopedEnvironment environment("VESK_KEYMAP_PATH", keymapPath);
    // Debug output is switched on because the message that names the file found for a keymap is
    // checked below.
    LogCapture log("vesk.nyx.input.debug=true");

    auto handler = makeHandler(VString(c.value));

    const std::string usFile = std::string(VESK_BUILD_KEYMAP_DIR) + "/us.vmap";
    switch (c.loaded) {
    case Loaded::Builtin:
        // Compares addresses: the handler must use the built-in table itself and not a copy of it.
        EXPECT_EQ(handler->keymap(), &VKeymap::builtinKeymap[0]);
        break;
    case Loaded::BuildTreeUs:
        // The shipped us.vmap holds the built-in records, read from the file.
        EXPECT_NE(handler->keymap(), &VKeymap::builtinKeymap[0]);
        // The number of records alone cannot tell this file from the built-in table, so the
        // address above and the log line below are needed as well.
        EXPECT_EQ(handler->keymapSize(), VKeymap::BuiltinKeymapSize);
        EXPECT_EQ(log.count("Keymap \"us\" is \"" + usFile + "\""), 1);
        break;
    case Loaded::Swapped:
        EXPECT_EQ(handler->keymapSize(), int32_t(swappedKeymap.size()));
        EXPECT_EQ(log.count("Keymap \"" + std::string(c.value) + "\" is \"" + swappedFile + "\""), 1);
        break;
    case Loaded::FileInCurrentDirectory:
        EXPECT_EQ(handler->keymapSize(), int32_t(smallKeymap().size()));
        EXPECT_EQ(log.count("\" is \""), 0) << "no name was looked up";
        break;
    }
    std::vector<std::string> warnings;
    for (const LogCapture::Line &line : log.warnings())
        warnings.push_back(line.message);
    // Compares the whole list, so an extra or repeated warning fails the test just as a missing
    // one does.
    EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});

    // A press alone is enough, as the text comes with the first event.
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(waitForKeyEvents(1));
    EXPECT_EQ(receiver.keyEvents()[0].text, VString(std::u16string(c.keyAText)));
}

// The case name becomes part of the test's name, so it must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Values, KeymapNameTest, ::testing::ValuesIn(nameCases),
                         [](const auto &info) { return std::string(info.param.name); });
