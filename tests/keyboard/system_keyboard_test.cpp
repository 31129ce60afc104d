// keymap=system: which source names the layout, which keymap that layout
// takes, and what is said when a file is passed over or a layout has no keymap.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "log_capture.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vkeymapfile.h"
#include "vsystemkeyboard.h"

namespace {

// What a configuration file is: missing, text, a directory or a FIFO.
struct File {
    enum Kind { Missing, Text, Directory, Fifo };
    // Missing is the default, so an empty File{} stands for a file that is not there.
    Kind kind = Missing;
    const char *text = "";
};
File text(const char *content)
{
    return {File::Text, content};
}
constexpr File missing{}, directory{File::Directory}, fifo{File::Fifo};

// The two lists are checked differently. Each string in said must start some debug line, in any
// order and with other lines allowed, so an empty list checks nothing. The warnings must match in
// number and order, so a case that lists none fails if one is logged.
struct SystemCase {
    const char *name;
    File vconsole;                       // /etc/vconsole.conf
    File keyboard;                       // /etc/default/keyboard
    std::optional<const char *> keymap;  // the keymap file taken, by name; none: the built-in US layout
    std::vector<const char *> said;      // the starts of lines logged, "@" the root, "%" the keymap directory
    std::vector<const char *> warnings = {};
};

void PrintTo(const SystemCase &c, std::ostream *out)
{
    *out << c.name;
}

// The keymaps of the test's keymap directory; each types its own character on KEY_A.
const char *const keymapNames[] = {"de", "de-nodeadkeys", "fr", "us,ru", "us,ru-phonetic"};

// Two outcomes must be kept apart. A file that cannot be read, is more than assignments or names
// no layout is passed over, and the next source is asked. A file that does name a layout decides,
// even when no keymap suits it: with "de" variant "neo" in vconsole.conf the result is the
// built-in layout, although the keyboard file names "fr" and fr.vmap exists. In lists, variants
// pair with layouts by position, so "us,ru" with ",phonetic" gives "us,ru-phonetic", and a list
// without a switch option falls back to its first layout, "fr" for "fr, de".
const SystemCase systemCases[] = {
    {"vconsole_names_the_layout",
     text("XKBLAYOUT=de\n"),
     missing,
     "de",
     {"keymap=system: the layout \"de\" of @/etc/vconsole.conf is \"%/de.vmap\""}},
    {"vconsole_before_the_keyboard_file",
     text("XKBLAYOUT=fr\n"),
     text("XKBLAYOUT=de\n"),
     "fr",
     {"keymap=system: the layout \"fr\" of @/etc/vconsole.conf"}},
    {"vconsole_with_a_console_keymap_only",
     text("KEYMAP=de-latin1\nFONT=eurlatgr\n"),
     text("XKBLAYOUT=fr\n"),
     "fr",
     {"keymap=system: skipped \"@/etc/vconsole.conf\" (names no layout)", "keymap=system: the layout \"fr\" of "
                                                                          "@/etc/default/keyboard"}},
    {"debian_installer_file",
     missing,
     text("# KEYBOARD CONFIGURATION FILE\n\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"nodeadkeys\"\n"
          "XKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n"),
     "de-nodeadkeys",
     {"keymap=system: the layout \"de\" variant \"nodeadkeys\" of @/etc/default/keyboard is"}},
    {"options_left_aside",
     text("XKBLAYOUT='fr'\nXKBOPTIONS='compose:ralt,ctrl:nocaps'\n"),
     missing,
     "fr",
     {"keymap=system: the layout \"fr\" options \"compose:ralt,ctrl:nocaps\" of"}},
    {"list_with_the_shipped_switch",
     missing,
     text("XKBLAYOUT=\"us,ru\"\nXKBOPTIONS=\"grp:alt_shift_toggle,grp_led:scroll\"\n"),
     "us,ru",
     {}},
    {"list_with_variants",
     text("XKBLAYOUT=us,ru\nXKBVARIANT=,phonetic\nXKBOPTIONS=grp:alt_shift_toggle\n"),
     missing,
     "us,ru-phonetic",
     {}},
    {"list_without_a_switch_types_its_first_layout", text("XKBLAYOUT=\"fr, de\"\n"), missing, "fr", {}},
    {"list_with_another_switch",
     text("XKBLAYOUT=us,ru\nXKBOPTIONS=grp:caps_toggle\n"),
     text("XKBLAYOUT=de\n"),
     std::nullopt,
     {},
     {"keymap=system: the layouts \"us,ru\" options \"grp:caps_toggle\" of @/etc/vconsole.conf switch otherwise "
      "than the keymaps that come with the plugin (grp:alt_shift_toggle); make a keymap with \"vmaptool from-xkb "
      "--layout us,ru --options grp:caps_toggle -o FILE.vmap\" and give it as keymap=FILE; using the built-in US "
      "layout"}},
    {"layout_without_a_keymap",
     text("XKBLAYOUT=de\nXKBVARIANT=neo\n"),
     text("XKBLAYOUT=fr\n"),
     std::nullopt,
     {},
     {"keymap=system: no keymap de-neo.vmap for the layout \"de\" variant \"neo\" of @/etc/vconsole.conf; make one "
      "with \"vmaptool from-xkb --layout de --variant neo -o de-neo.vmap\" in a keymap directory (vmaptool list "
      "shows them); using the built-in US layout"}},
    {"broken_file_is_passed_over",
     text("XKBLAYOUT=\"fr\n"),
     text("XKBLAYOUT=de\n"),
     "de",
     {"keymap=system: skipped \"@/etc/vconsole.conf\" (line 1: unterminated quote)"}},
    {"file_that_runs_something_is_passed_over",
     text("XKBLAYOUT=$(cat /etc/layout)\n"),
     text("XKBLAYOUT=de\n"),
     "de",
     {"keymap=system: skipped \"@/etc/vconsole.conf\" (line 1: more than an assignment)"}},
    {"directory_is_passed_over",
     directory,
     text("XKBLAYOUT=de\n"),
     "de",
     {"keymap=system: skipped \"@/etc/vconsole.conf\" (Is a directory)"}},
    {"fifo_is_passed_over_without_waiting",
     fifo,
     text("XKBLAYOUT=de\n"),
     "de",
     {"keymap=system: skipped \"@/etc/vconsole.conf\" (Not a regular file)"}},
    {"no_file_and_no_console",
     missing,
     missing,
     std::nullopt,
     {"keymap=system: skipped \"@/etc/vconsole.conf\" (No such file or directory)",
      "keymap=system: skipped \"@/etc/default/keyboard\" (No such file or directory)"},
     {"keymap=system: neither @/etc/vconsole.conf nor @/etc/default/keyboard names a layout, and the console's "
      "keymap cannot be read (@/dev/tty: No such file or directory; @/dev/tty0: No such file or directory); using "
      "the built-in US layout"}},
    {"empty_layouts_name_none",
     text("XKBLAYOUT=\"\"\n"),
     text("XKBLAYOUT=\",\"\n"),
     std::nullopt,
     {"keymap=system: skipped \"@/etc/vconsole.conf\" (names no layout)",
      "keymap=system: skipped \"@/etc/default/keyboard\" (names no layout)"},
     {"keymap=system: neither @/etc/vconsole.conf nor"}},
};

// Puts the real temporary paths in place of the marks, since they are not known when the table is
// written.
std::string substituted(std::string line, const std::string &root, const std::string &keymaps)
{
    // The search starts again from the front after each replacement, so neither path may itself
    // contain @ or %; otherwise the inserted text would be found again and the loop would not end.
    for (size_t at; (at = line.find_first_of("@%")) != std::string::npos;)
        line.replace(at, 1, line[at] == '@' ? root : keymaps);
    return line;
}

// Gives each case its own root and keymap directory, so files placed for one case cannot name a
// layout in another.
class SystemKeyboardTest : public ::testing::TestWithParam<SystemCase> {
protected:
    // Returns void because ASSERT_EQ may only be used in such a function; a failure there leaves
    // this function, not the test that called it. The parent directory of the path must already
    // exist for mkfifo to succeed.
    void place(const std::string &path, const File &file)
    {
        switch (file.kind) {
        case File::Missing: break;
        case File::Text: root.write(path, file.text); break;
        case File::Directory: std::filesystem::create_directories(root.file(path)); break;
        // Nothing opens the FIFO for writing, so a reader that opened it in the ordinary blocking
        // way would hang the test.
        case File::Fifo: ASSERT_EQ(::mkfifo(root.file(path).c_str(), 0600), 0); break;
        }
    }

    TempDir root;
    TempDir keymaps;
};

bool anyStartsWith(const std::vector<LogCapture::Line> &lines, const std::string &start)
{
    for (const LogCapture::Line &line : lines) {
        if (line.message.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

TEST_P(SystemKeyboardTest, FirstSourceToNameALayoutDecides)
{
    const SystemCase &c = GetParam();
    // Creates etc as well, which the files placed next need as their parent.
    std::filesystem::create_directories(root.file("etc/default"));
    place("etc/vconsole.conf", c.vconsole);
    place("etc/default/keyboard", c.keyboard);
    // The character on key code 30, KEY_A, is the mark that tells the keymaps apart: "de" types A,
    // "de-nodeadkeys" B, "fr" C, "us,ru" D and "us,ru-phonetic" E. Adding a name to the list needs
    // no other change here.
    for (size_t i = 0; i < std::size(keymapNames); ++i) {
        const VKeymap::KeymapEntry record = {30, uint16_t(u'A' + i), 0x41, 0, 0, 0};
        ASSERT_TRUE(
            writeKeymapFile(VString(keymaps.file(std::string(keymapNames[i]) + ".vmap")), &record, 1, nullptr, 0));
    }
    // Both variables have to be set before readSystemKeymap is called. They lead the lookup to the
    // temporary directories, so the machine's own configuration does not decide the result.
    const ScopedEnvironment rootVariable(SystemRootVariable, root.path());
    const ScopedEnvironment keymapPath("VESK_KEYMAP_PATH", keymaps.path());
    // Started after the keymaps are written and before the lookup, with debug output switched on,
    // because the lines in said are debug messages.
    LogCapture log("vesk.nyx.input.debug=true");

    const std::optional<VKeymapFileContents> contents = readSystemKeymap();

    if (c.keymap) {
        ASSERT_TRUE(contents);
        // Compares the names as strings, since equal literals need not share an address. The index
        // found gives the expected character: "fr" is at 2, so KEY_A must type C. A name absent
        // from the list would give F, which none of these keymaps types.
        const auto name = std::find_if(std::begin(keymapNames), std::end(keymapNames),
                                       [&](const char *n) { return std::string(n) == *c.keymap; });
        EXPECT_EQ(contents->keymap[0].unicode, u'A' + (name - std::begin(keymapNames))) << "took another keymap";
    } else {
        // No contents is how the lookup says that the built-in US layout is to be used.
        EXPECT_FALSE(contents);
    }
    for (const char *line : c.said)
        EXPECT_TRUE(anyStartsWith(log.debugLines(), substituted(line, root.path(), keymaps.path()))) << line;
    std::vector<std::string> warnings;
    for (const LogCapture::Line &line : log.warnings())
        warnings.push_back(line.message);
    // Ends the test on a different count, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i)
        EXPECT_EQ(warnings[i].rfind(substituted(c.warnings[i], root.path(), keymaps.path()), 0), 0u) << warnings[i];
}

INSTANTIATE_TEST_SUITE_P(Sources, SystemKeyboardTest, ::testing::ValuesIn(systemCases),
                         [](const auto &info) { return std::string(info.param.name); });
