// What keyview says on standard error when a person's command line, keymap
// file or devices go wrong, and the exit status it ends with: keyview as a
// child process on emulated nodes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "keyview_process.h"
#include "one_keyboard_fixture.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vkeymap.h"
#include "vkeymapfile.h"

namespace {

// What keyview prints on standard output, with --json, for one attached keyboard.
const std::string CountLine = R"({"event":"deviceCount","type":2,"count":1})";
// The common end of each complaint about an unknown option.
const std::string OptionsAre =
    "; options are keymap=FILE, disable-zap, enable-compose, repeat-delay=MS, repeat-rate=MS, grab=N, "
    "hotplug, numlock=on|off, vt, vt=/dev/ttyN, and device paths (/dev/...)";
// Expected only where opening a node fails for lack of permission; the comparisons elsewhere are
// exact and so also prove that it is absent.
const std::vector<std::string> GroupHint = {
    "keyview: event devices (/dev/input/event*) usually belong to root and the 'input' group;",
    "keyview: run as root, or join the group (e.g. 'sudo usermod -aG input $USER', then log in anew)",
};

// keyview's own lines of its standard error (the plugin's warnings left out).
std::vector<std::string> keyviewLines(const std::string &standardError)
{
    std::vector<std::string> lines = linesOf(standardError);
    std::erase_if(lines, [](const std::string &line) { return !line.starts_with("keyview: "); });
    return lines;
}

class KeyviewExplains : public KeyviewOnOneKeyboard<> {
protected:
    const TempDir dir;
};

// A case in which keyview may complain but must still attach the keyboard and end with 0.
struct GoingOn {
    const char *what;
    std::string parameters;                 // of -plugin evdevkeyboard:
    std::optional<std::string> variable;    // VESK_NYX_EVDEV_KEYBOARD_PARAMETERS
    std::vector<std::string> keyviewLines;  // what keyview adds, in order
    std::string pluginWarning;              // the plugin's own, unchanged; empty: none
};

TEST_F(KeyviewExplains, WarnsAboutParametersAndKeymapFilesAndGoesOn)
{
    // Only a path: nothing is written there.
    const std::string missing = dir.file("missing.vmap");
    const std::string text = dir.write("us.txt", "keycode 30 = a\n");
    // A header for two keymap records (big-endian), then one record.
    const std::string header("VMAP\0\0\0\1\0\0\0\2\0\0\0\0", 16);
    // The header takes 16 bytes and a record 12, so this file has 28 bytes where two records would
    // need 40. The lengths are passed to std::string because a literal with zero bytes would
    // otherwise end at the first of them.
    const std::string cut = dir.write("cut.vmap", header + std::string(12, '\1'));
    // A header for 65537 keymap records, and as many records of zeros.
    const std::string huge = dir.write("huge.vmap", std::string("VMAP\0\0\0\1\0\1\0\1\0\0\0\0", 16) +
                                                         std::string(65537 * 12, '\0'));
    // No writer: an open for reading would wait for one for good.
    const std::string fifo = dir.file("keymap.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // keymap=NAME looks here alone.
    const TempDir keymaps;
    // Both files hold the built-in table, since these cases depend on the names alone: one to
    // resolve, and both as candidates for the nearest name.
    for (const char *name : {"de.vmap", "de-nodeadkeys.vmap"})
        ASSERT_TRUE(writeKeymapFile(VString::fromLocal8Bit(keymaps.file(name)), VKeymap::builtinKeymap,
                                    VKeymap::BuiltinKeymapSize, nullptr, 0));
    // Set before keyview is started, so that the child inherits it. Keymaps installed on the
    // machine then cannot resolve a name or change which one is nearest.
    const ScopedEnvironment keymapPath("VESK_KEYMAP_PATH", keymaps.path());
    // The empty parts that the trailing colons leave draw no complaint. A variable equal to the
    // parameters draws none either, while one that differs is reported, and its own contents are
    // then checked: 'grab' without a number is an unknown option.
    const GoingOn cases[] = {
        {"the plugin's parameters are fine", "/dev/input/event0:enable-compose:grab=1::", std::nullopt, {}, ""},
        {"parameters the plugin passes over", "/dev/input/event0:kemap=x:repeat-delay=abc:/tmp/event0", std::nullopt,
         {"keyview: unknown option 'kemap=x'" + OptionsAre,
          "keyview: option 'repeat-delay=abc': 'abc' is not a whole number, so the plugin reads 0",
          "keyview: '/tmp/event0' is not opened as a device: the plugin takes only paths that begin with /dev/"},
         ""},
        {"the variable replaces the parameters", "kemap=x", "/dev/input/event0:grab",
         {"keyview: VESK_NYX_EVDEV_KEYBOARD_PARAMETERS replaces the parameters of -plugin: the plugin reads "
          "'/dev/input/event0:grab', not 'kemap=x'",
          "keyview: unknown option 'grab'" + OptionsAre},
         ""},
        {"the variable gives the parameters", "", "/dev/input/event0",
         {"keyview: VESK_NYX_EVDEV_KEYBOARD_PARAMETERS gives the plugin its parameters: '/dev/input/event0'"}, ""},
        {"the variable holds what -plugin gives", "/dev/input/event0", "/dev/input/event0", {}, ""},
        {"a missing keymap file", "/dev/input/event0:keymap=" + missing, std::nullopt,
         {"keyview: typing with the built-in US layout: " + missing + ": No such file or directory"},
         "Could not open keymap file '" + missing + "'"},
        {"a keymap text instead of a keymap file", "/dev/input/event0:keymap=" + text, std::nullopt,
         {"keyview: typing with the built-in US layout: " + text + ": not a keymap file (make one with vmaptool)"},
         "'" + text + "' is not a valid .vmap keymap file"},
        {"a keymap file cut short", "/dev/input/event0:keymap=" + cut, std::nullopt,
         {"keyview: typing with the built-in US layout: " + cut + ": truncated: header says 2 records, file holds 1"},
         "Keymap file '" + cut + "' can not be loaded."},
        {"a keymap file larger than any keymap", "/dev/input/event0:keymap=" + huge, std::nullopt,
         {"keyview: typing with the built-in US layout: " + huge +
          ": too large: 65537 keymap and 0 compose records, where a keymap file holds at most 65536 and 65536"},
         "Keymap file '" + huge + "' can not be loaded: it announces more than 65536 keymap or 65536 compose records."},
        {"a FIFO instead of a keymap file", "/dev/input/event0:keymap=" + fifo, std::nullopt,
         {"keyview: typing with the built-in US layout: " + fifo + ": Not a regular file"},
         "Could not open keymap file '" + fifo + "' (Not a regular file)"},
        {"a keymap name found nowhere", "/dev/input/event0:keymap=deu", std::nullopt,
         {"keyview: typing with the built-in US layout: deu: no such file, and no keymap deu.vmap in " + keymaps.path(),
          "keyview: deu: the nearest keymap name is de; 'vmaptool list' shows them all"},
         "Could not open keymap file 'deu'"},
        {"a keymap name in another case", "/dev/input/event0:keymap=DE-NODEADKEYS", std::nullopt,
         {"keyview: typing with the built-in US layout: DE-NODEADKEYS: no such file, and no keymap "
          "DE-NODEADKEYS.vmap in " + keymaps.path(),
          "keyview: DE-NODEADKEYS: the nearest keymap name is de-nodeadkeys; 'vmaptool list' shows them all"},
         "Could not open keymap file 'DE-NODEADKEYS'"},
        {"a keymap name that resolves", "/dev/input/event0:keymap=de", std::nullopt, {}, ""},
    };
    for (const GoingOn &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the child starts, and put away again before the next case. std::nullopt
        // stands for an unset variable.
        const ScopedEnvironment variable("VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", c.variable);
        // The time limit makes keyview end by itself, so that reading its output to the end comes
        // to a close.
        KeyviewProcess keyview({"--json", "--exit-after", "300", "-plugin", "evdevkeyboard:" + c.parameters});
        ASSERT_TRUE(keyview.started());
        // Standard output holds the count and nothing else: the complaints go to standard error,
        // and a keymap that cannot be loaded does not keep the keyboard from being attached.
        EXPECT_EQ(keyview.readAllLines(), std::vector<std::string>{CountLine}) << keyview.standardError();
        EXPECT_EQ(keyview.wait(), 0);
        // Compared as a whole list, so that an extra line or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(keyviewLines(keyview.standardError()), c.keyviewLines) << keyview.standardError();
        // The plugin's warning is searched for within the whole text. An empty one is passed over,
        // because a search for an empty string succeeds in any text.
        if (!c.pluginWarning.empty()) {
            EXPECT_NE(keyview.standardError().find(c.pluginWarning), std::string::npos) << keyview.standardError();
        }
    }
}

TEST_F(KeyviewExplains, AMisspeltPluginKeyListsTheKeysOnOffer)
{
    // The other tests write the key as evdevkeyboard and the list shows EvdevKeyboard, so case
    // does not matter; the spelling here is wrong in any case.
    KeyviewProcess keyview({"-plugin", "evdevkbd:/dev/input/event0"});
    ASSERT_TRUE(keyview.started());
    EXPECT_EQ(keyview.wait(), 1);
    const std::vector<std::string> lines = keyviewLines(keyview.standardError());
    // The two lines checked below must exist before they are indexed; lines after them are left
    // open.
    ASSERT_GE(lines.size(), 2u) << keyview.standardError();
    EXPECT_EQ(lines[0], "keyview: no input plugin answers to the key 'evdevkbd'");
    EXPECT_EQ(lines[1], "keyview: plugin keys on offer: EvdevKeyboard");
}

// Nothing to attach: a system without /dev/input (a container, a chroot) is
// told so, one with event devices but no keyboard among them that none was found.
class KeyviewWithoutKeyboards : public ::testing::Test {
protected:
    KeyviewWithoutKeyboards() { searchBuiltPlugins(); }

    // What keyview says, finding no keyboard to attach, and that it ends with 1.
    static std::vector<std::string> linesFindingNoKeyboard()
    {
        // No node is named, so keyview has to search for keyboards itself. The checks here are
        // EXPECTs because the ASSERT macros return without a value and cannot be used in a
        // function that returns the lines.
        KeyviewProcess keyview({"--json"});
        EXPECT_TRUE(keyview.started());
        EXPECT_EQ(keyview.wait(), 1);
        return keyviewLines(keyview.standardError());
    }

    // Unset so that a variable from the surrounding environment cannot name a device and bypass
    // the search.
    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
};

TEST_F(KeyviewWithoutKeyboards, NoInputDirectoryIsSaidToBeNoneAndTheDemoPointedTo)
{
    // The message depends on the directory being absent, which an empty testbed cannot bring about
    // where the machine has one.
    if (::access("/dev/input", F_OK) == 0)
        GTEST_SKIP() << "this machine's own /dev/input shows through an empty testbed";
    EXPECT_EQ(linesFindingNoKeyboard(),
              (std::vector<std::string>{
                  "keyview: no keyboard is attached: there is no /dev/input here, so no input device at all (a "
                  "container or a chroot may have none)",
                  "keyview: to see the plugin at work without a keyboard, run the recorded demo: DEMO in keyview(1)",
              }));
}

TEST_F(KeyviewWithoutKeyboards, EventDevicesWithoutAKeyboardAreSaidToHoldNone)
{
    // Adding the mouse also brings /dev/input into being, so the answer changes from no input
    // directory to no keyboard in it.
    testbed.addDevice("input/event1", mouseDescription());
    EXPECT_EQ(linesFindingNoKeyboard(),
              (std::vector<std::string>{
                  "keyview: no keyboard is attached: no event device with a Q key was found under /dev/input/ and "
                  "none was named",
                  "keyview: name one with -plugin evdevkeyboard:/dev/input/eventN",
              }));
}

TEST_F(KeyviewExplains, ANodeTheDiscoveryCannotOpenIsGivenItsReason)
{
    // Done before keyview starts, so that its search meets the node in this state.
    testbed.makeUnopenable("input/event0");
    KeyviewProcess keyview({"--json"});
    ASSERT_TRUE(keyview.started());
    EXPECT_EQ(keyview.wait(), 1);
    // Two voices are checked: the plugin's warning that discovery failed on the node, and below it
    // keyview's own lines with the reason.
    EXPECT_NE(keyview.standardError().find("Device discovery cannot open device \"/dev/input/event0\""),
              std::string::npos)
        << keyview.standardError();
    // No group hint: the reason is not one of permission.
    EXPECT_EQ(keyviewLines(keyview.standardError()),
              (std::vector<std::string>{
                  "keyview: /dev/input/event0 cannot be opened: No such device or address",
                  "keyview: no keyboard is attached: the keyboard devices could not be opened",
              }));
}

TEST_F(KeyviewExplains, ANamedNodeThatIsNoEventDeviceIsSaidToBeNone)
{
    // A tty-like node: it answers every ioctl with ENOTTY.
    EmulatedDevice &tty = testbed.addDevice("input/event6", EmulatedDeviceDescription::notEvdev());
    // Naming event6 replaces the search, so the working keyboard at event0 is not attached in its
    // place.
    KeyviewProcess keyview({"--json", "-plugin", "evdevkeyboard:/dev/input/event6"});
    ASSERT_TRUE(keyview.started());
    EXPECT_EQ(keyview.wait(), 1);
    EXPECT_NE(keyview.standardError().find(
                  "Cannot open keyboard input device '/dev/input/event6': Inappropriate ioctl for device"),
              std::string::npos)
        << keyview.standardError();
    EXPECT_EQ(keyviewLines(keyview.standardError()),
              (std::vector<std::string>{
                  "keyview: that node is not an input event device; keyboards are /dev/input/event* nodes, and "
                  "'keyview --list-devices' shows which of them the plugin takes",
                  "keyview: no keyboard is attached: the keyboard devices could not be opened",
              }));
    // A node that turns out not to be an event device must not have received a single byte, such
    // as an LED event, which a terminal would take as output.
    EXPECT_EQ(tty.writtenByteCount(), 0u);
}

// The node's mode, for the length of a test; keyview runs without the
// capabilities that let root pass over it.
class UnreadableNode {
public:
    // Takes all permissions from the node, remembering the mode it had. A constructor cannot
    // report a failure to the test by itself, so a test asks changed() before relying on it.
    explicit UnreadableNode(const EmulatedTestbed &testbed, const std::string &name)
    {
        // The library returns an allocated string, which is copied into the path and then freed.
        // The path leads to the node's file inside the testbed's own directory.
        gchar *root = umockdev_testbed_get_root_dir(static_cast<UMockdevTestbed *>(testbed.testbed()));
        m_path = std::string(root) + "/dev/" + name;
        g_free(root);
        struct stat status;
        // The mode is changed only after stat has succeeded, so that there is always an old mode
        // to go back to.
        m_changed = ::stat(m_path.c_str(), &status) == 0 && ::chmod(m_path.c_str(), 0) == 0;
        // The mask keeps the permission bits and drops the file type: 0100644 becomes 0644.
        m_mode = status.st_mode & 07777;
    }
    // Runs before the testbed is taken down, because the object is local to a test and the testbed
    // belongs to the fixture.
    ~UnreadableNode()
    {
        if (m_changed)
            (void)::chmod(m_path.c_str(), m_mode);
    }
    // A copy would restore the mode when it was destroyed, while the first object was still in
    // use.
    UnreadableNode(const UnreadableNode &) = delete;
    UnreadableNode &operator=(const UnreadableNode &) = delete;

    bool changed() const { return m_changed; }

private:
    std::string m_path;
    mode_t m_mode = 0;
    bool m_changed = false;
};

// Put in front of keyview's command line. Root gets capabilities back on exec from both the
// inheritable and the bounding set, so the two that override file modes are dropped from each. The
// final -- ends setpriv's options, so that those after it go to keyview.
const std::vector<std::string> WithoutDacCapabilities = {
    "setpriv", "--inh-caps=-dac_override,-dac_read_search", "--bounding-set=-dac_override,-dac_read_search", "--"};

TEST_F(KeyviewExplains, ANodeTheDiscoveryMayNotOpenGetsTheGroupHint)
{
    // Without setpriv, keyview run as root would open the node whatever its mode, and the test
    // would have nothing to show.
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv (util-linux) is needed to run keyview without root's file capabilities";
    const UnreadableNode unreadable(testbed, "input/event0");
    ASSERT_TRUE(unreadable.changed());
    KeyviewProcess keyview({"--json"}, WithoutDacCapabilities);
    ASSERT_TRUE(keyview.started());
    EXPECT_EQ(keyview.wait(), 1);
    // The order matters: the reason for the node, then the hint about the group, then the
    // conclusion that no keyboard is attached.
    std::vector<std::string> expected = {"keyview: /dev/input/event0 cannot be opened: Permission denied"};
    expected.insert(expected.end(), GroupHint.begin(), GroupHint.end());
    expected.push_back("keyview: no keyboard is attached: the keyboard devices could not be opened");
    EXPECT_EQ(keyviewLines(keyview.standardError()), expected) << keyview.standardError();
}

// The node's owner, group and mode for the length of a test.
class NodeAccess {
public:
    // Keeps the whole stat result before anything is changed, then sets the owner and the mode.
    // Giving a file to another owner takes privileges, so changed() is false where the test lacks
    // them.
    NodeAccess(const EmulatedTestbed &testbed, const std::string &name, uid_t owner, gid_t group, mode_t mode)
    {
        gchar *root = umockdev_testbed_get_root_dir(static_cast<UMockdevTestbed *>(testbed.testbed()));
        m_path = std::string(root) + "/dev/" + name;
        g_free(root);
        m_changed = ::stat(m_path.c_str(), &m_was) == 0 && ::chown(m_path.c_str(), owner, group) == 0 &&
                    ::chmod(m_path.c_str(), mode) == 0;
    }
    ~NodeAccess()
    {
        // The owner goes back first and the mode last, because chown may clear set-ID bits.
        if (m_changed) {
            (void)::chown(m_path.c_str(), m_was.st_uid, m_was.st_gid);
            (void)::chmod(m_path.c_str(), m_was.st_mode & 07777);
        }
    }
    NodeAccess(const NodeAccess &) = delete;
    NodeAccess &operator=(const NodeAccess &) = delete;

    bool changed() const { return m_changed; }

private:
    std::string m_path;
    struct stat m_was {};
    bool m_changed = false;
};

// A member of the node's group that may read it and not write it: the plugin
// reads it without its LEDs, and keyview tells the cause, not to join the group.
TEST_F(KeyviewExplains, ANodeItsGroupMayOnlyReadIsReadWithoutLedsAndTheModeIsSaidToBeTheCause)
{
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv (util-linux) is needed to run keyview without root's file capabilities";
    // The mode is judged by class: keyview runs with user 0 and group 0. It is not the owner,
    // 65534, so the group's bits apply, and the 4 of 0640 lets it read but not write. Were the
    // owner still 0, the 6 would allow both.
    const NodeAccess access(testbed, "input/event0", 65534, 0, 0640);
    ASSERT_TRUE(access.changed());
    std::vector<std::string> arguments = WithoutDacCapabilities;
    // The keyboard is attached in this case, so keyview would go on reading without a time limit.
    KeyviewProcess keyview({"--json", "--exit-after", "300"}, arguments);
    ASSERT_TRUE(keyview.started());
    // Being unable to write does not count as a failure: the keyboard is counted and the exit
    // status is 0.
    EXPECT_EQ(keyview.readAllLines(), std::vector<std::string>{CountLine}) << keyview.standardError();
    EXPECT_EQ(keyview.wait(), 0);
    EXPECT_NE(keyview.standardError().find("Cannot write to keyboard input device '/dev/input/event0': Permission "
                                           "denied; reading it without setting its LEDs"),
              std::string::npos)
        << keyview.standardError();
    // The usual advice to join the group must not appear, as the group is the right one already
    // and its mode is what stands in the way.
    EXPECT_EQ(keyviewLines(keyview.standardError()),
              (std::vector<std::string>{
                  "keyview: /dev/input/event0 can be read but not written: the plugin reads it without setting its "
                  "LEDs",
                  "keyview: you are in its group 'root' already, and its mode (0640) lets the group read it only; a "
                  "udev rule can give the group write access (MODE=\"0660\")",
              }))
        << keyview.standardError();
}

TEST_F(KeyviewExplains, ListedNodeItsGroupMayOnlyReadIsAKeyboardWithoutLeds)
{
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv (util-linux) is needed to run keyview without root's file capabilities";
    const NodeAccess access(testbed, "input/event0", 65534, 0, 0640);
    ASSERT_TRUE(access.changed());
    // Listing ends by itself, so no time limit is given.
    KeyviewProcess keyview({"--list-devices"}, WithoutDacCapabilities);
    ASSERT_TRUE(keyview.started());
    const std::vector<std::string> lines = keyview.readAllLines();
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
    // One line is looked for among the whole listing; the others and their order are left open.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Keyboard:  yes, without setting its LEDs: cannot be opened for writing: Permission denied"),
              lines.end())
        << ::testing::PrintToString(lines);
}

struct ExitCase {
    std::vector<std::string> arguments;
    int status;
};

TEST_F(KeyviewExplains, ExitStatusSaysHowItEnded)
{
    // Status 0 is a normal end, 1 a request that was understood but failed, and 2 a command line
    // that was refused. So --restore-vt gives 1 for /dev/null, which is no terminal, but 2 when
    // its value is missing or empty, and a time limit of 0 is refused as well.
    const ExitCase cases[] = {
        {{"--help"}, 0},
        {{"-V"}, 0},
        {{"-plugin", "evdevkeyboard:/dev/input/event0", "--exit-after", "200"}, 0},
        {{"--list-devices"}, 0},
        {{"-plugin", "evdevkeyboard:/dev/input/event7"}, 1},
        {{"-plugin", "nosuchplugin"}, 1},
        {{"--no-such-option"}, 2},
        {{"--exit-after", "0"}, 2},
        {{"-plugin"}, 2},
        {{"--restore-vt", "/dev/null"}, 1},
        {{"--restore-vt"}, 2},
        {{"--restore-vt="}, 2},
    };
    for (const ExitCase &c : cases) {
        KeyviewProcess keyview(c.arguments);
        ASSERT_TRUE(keyview.started());
        // Each case has at least one argument, so the first can be used to name it.
        EXPECT_EQ(keyview.wait(), c.status) << c.arguments[0] << "\n" << keyview.standardError();
    }
}

} // namespace
