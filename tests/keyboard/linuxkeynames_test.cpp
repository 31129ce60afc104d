// The Linux key name table generated from the kernel's headers.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include "vlinuxkeynames.h"

namespace {

struct NameCase {
    const char *name;
    uint16_t code;
};

TEST(LinuxKeyNames, NamesAndCodesBothWays)
{
    // The codes are written out as numbers and not as the header's constants, so a table built
    // from the wrong values could not agree with itself here. These names are also the ones shown
    // for their codes, which is why one list serves both directions.
    static const NameCase cases[] = {
        {"KEY_RESERVED", 0}, {"KEY_ESC", 1}, {"KEY_A", 30}, {"KEY_LEFTSHIFT", 42}, {"KEY_KP7", 71},
        {"KEY_102ND", 86}, {"KEY_RIGHTALT", 100}, {"KEY_COMPOSE", 127}, {"BTN_0", 0x100},
        {"BTN_LEFT", 0x110}, {"BTN_SOUTH", 0x130}, {"KEY_OK", 0x160}, {"BTN_TRIGGER_HAPPY1", 0x2c0},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linuxKeyCode(c.name), c.code);
        EXPECT_EQ(linuxKeyName(c.code), c.name) << "the name shown for the code";
    }
}

TEST(LinuxKeyNames, AliasesAreReadButTheFirstPlainNameIsShown)
{
    // Several names may lead to one code, but a code gives back just one name. KEY_HANGUEL is read
    // as KEY_HANGEUL's code, yet that code is shown as KEY_HANGEUL, so a dump may spell a key
    // differently from the text it came from.
    EXPECT_EQ(linuxKeyCode("KEY_HANGUEL"), KEY_HANGEUL);
    EXPECT_EQ(linuxKeyCode("BTN_A"), BTN_SOUTH);
    EXPECT_EQ(linuxKeyCode("BTN_MISC"), BTN_0);
    EXPECT_EQ(linuxKeyName(KEY_HANGEUL), "KEY_HANGEUL");
    EXPECT_EQ(linuxKeyName(BTN_SOUTH), "BTN_SOUTH");
}

TEST(LinuxKeyNames, UnknownNamesAndCodesHaveNone)
{
    // A lookup needs the exact name: lower case, a trailing blank or a bare prefix find nothing.
    // The kernel header's range markers, such as KEY_MAX, do not count as keys. Numbers are not
    // accepted here, though the keymap text allows them as key codes.
    for (const char *name : {"", "KEY_", "KEY_MAX", "KEY_CNT", "KEY_MIN_INTERESTING", "key_a", "KEY_A ", "30"})
        EXPECT_FALSE(linuxKeyCode(name)) << '"' << name << '"';
    // A code without a name gives an empty string, not a number; writing the number instead is up
    // to the caller.
    EXPECT_EQ(linuxKeyName(84), "") << "no key has code 84";
    EXPECT_EQ(linuxKeyName(0xffff), "");
}

} // namespace
