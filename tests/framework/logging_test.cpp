/*
 * Checks which log lines are written, how their items are formatted and where they go. A
 * LogCapture takes over the output for its lifetime and can set filter rules; the tests log
 * through the macros and functions and compare the captured type, category and text. Rules and the
 * message handler are process-wide, so each test depends on the capture putting them back.
 */
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "vlogging.h"

namespace {

VLoggingCategory inputCategory("vesk.test.input");
// This name extends the one above, so the tests can show that a rule for the exact name does not
// reach the categories below it.
VLoggingCategory keymapCategory("vesk.test.input.keymap");
VLoggingCategory otherCategory("vesk.other");
// The names outlive every VFlagsValue that refers to them.
const std::initializer_list<VFlagName> deviceTypeNames = {{"Device_None", 0}, {"Device_Mouse", 0x1},
                                                           {"Device_Keyboard", 0x4}};

TEST(Logging, DebugIsOffUnlessARuleTurnsItOn)
{
    LogCapture log;
    EXPECT_FALSE(inputCategory.isDebugEnabled());
    vCDebug(inputCategory) << "hidden";
    vCDebugF(inputCategory, "hidden %d", 1);
    EXPECT_TRUE(log.lines().empty());
}

TEST(Logging, RulesSelectCategoriesAndLaterRulesWin)
{
    struct Case {
        const char *rules;
        bool input, keymap, other;
    };
    // The three flags tell which categories have debug on. A rule without a message type also
    // turns debug on, spaces around names and values are ignored, and malformed parts are skipped
    // without spoiling the valid ones. With "*.debug=true" followed by a false rule for the keymap
    // category, the later rule wins and gives true, false, true.
    const Case cases[] = {
        {"vesk.test.input.debug=true", true, false, false},
        {"vesk.test.input.keymap.debug=true", false, true, false},
        {"vesk.test.*.debug=true", true, true, false},
        {"*.debug=true", true, true, true},
        {"vesk.*=true", true, true, true},
        {"*.debug=true;vesk.test.input.keymap.debug=false", true, false, true},
        {"vesk.test.input.debug=false;vesk.test.input.debug=true", true, false, false},
        {"vesk.test.input.debug=true\nvesk.other.debug=true", true, false, true},
        {" vesk.other.debug = true ; garbage ; x=maybe", false, false, true},
        {"vesk.test.input.warning=false", false, false, false},
        {"", false, false, false},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so the rules of one case do not carry over to the next.
        LogCapture log(c.rules);
        EXPECT_EQ(inputCategory.isDebugEnabled(), c.input) << c.rules;
        EXPECT_EQ(keymapCategory.isDebugEnabled(), c.keymap) << c.rules;
        EXPECT_EQ(otherCategory.isDebugEnabled(), c.other) << c.rules;
    }
    EXPECT_FALSE(inputCategory.isDebugEnabled()) << "LogCapture leaves debug off";
}

TEST(Logging, CategoryMadeAfterTheRulesFollowsThem)
{
    LogCapture log("vesk.late.debug=true");
    // Created when the rules are already in place, so it has to pick them up without another
    // setFilterRules call.
    VLoggingCategory late("vesk.late");
    EXPECT_TRUE(late.isDebugEnabled());
}

TEST(Logging, DisabledDebugLineDoesNotEvaluateItsItems)
{
    LogCapture log;
    int evaluated = 0;
    // Counts its own calls, which shows whether a macro evaluated its arguments at all.
    auto item = [&evaluated] { return ++evaluated; };
    // With debug off the whole item list is skipped, so a debug line must not contain a side
    // effect that the program needs.
    vCDebug(inputCategory) << "value" << item();
    vCDebugF(inputCategory, "value %d", item());
    EXPECT_EQ(evaluated, 0);

    VLoggingCategory::setFilterRules("vesk.test.input.debug=true");
    vCDebug(inputCategory) << "value" << item();
    vCDebugF(inputCategory, "value %d", item());
    // One evaluation for each of the two enabled lines, and none left over from the disabled ones.
    EXPECT_EQ(evaluated, 2);
    VLoggingCategory::setFilterRules({});
}

TEST(Logging, StreamItemsAreJoinedByOneSpaceAndTextIsQuoted)
{
    LogCapture log("vesk.test.input.debug=true");
    // The literal ends in a space and the separator adds another, so two spaces are expected:
    // items are not trimmed.
    vCDebug(inputCategory) << "doing static device discovery for " << VString("/dev/input/event0");
    vCDebug(inputCategory) << "Found matching devices" << VStringList{"/dev/input/event0"};
    vCDebug(inputCategory) << "Found matching devices" << VStringList{};
    vCDebug(inputCategory) << "list" << VStringList{"a", "b"};
    // Both string classes are quoted, with inner quotes and backslashes escaped. Literals, string
    // views and characters are written as they are.
    vCDebug(inputCategory) << "escaped" << VString("say \"hi\" \\o/") << std::string("std");
    vCDebug(inputCategory) << "raw" << std::string_view("view") << 'c' << 42 << -7L << 3u << true;
    // An empty item still counts as an item, so the line starts with the separating space.
    vCDebug(inputCategory) << "" << "after empty";
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "doing static device discovery for  \"/dev/input/event0\"",
                                  "Found matching devices (\"/dev/input/event0\")",
                                  "Found matching devices ()",
                                  "list (\"a\", \"b\")",
                                  "escaped \"say \\\"hi\\\" \\\\o/\" \"std\"",
                                  "raw view c 42 -7 3 true",
                                  " after empty",
                              }));
    for (const LogCapture::Line &line : log.lines()) {
        EXPECT_EQ(line.type, VMsgType::Debug);
        EXPECT_EQ(line.category, "vesk.test.input");
    }
}

TEST(Logging, FlagValuesPrintByName)
{
    LogCapture log;
    // The returned value refers to the static name list, so it stays valid after the lambda
    // returns.
    auto flags = [](uint32_t value) { return VFlagsValue{"VDeviceTypes", deviceTypeNames, value}; };
    // The value 0x5 is 0x1 and 0x4, so two names are joined by a bar.
    vCWarning(otherCategory) << "types" << flags(0x5);
    vCWarning(otherCategory) << "types" << flags(0x4);
    // Zero prints empty parentheses, although the list has a name for the value 0.
    vCWarning(otherCategory) << "types" << flags(0);
    // The bit 0x4 has a name and the remaining 0x100 does not, so the rest is added in hex. In the
    // next line no bit is named and only the hex value appears.
    vCWarning(otherCategory) << "types" << flags(0x104);
    vCWarning(otherCategory) << "types" << flags(0x300);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "types VDeviceTypes(Device_Mouse|Device_Keyboard)",
                                  "types VDeviceTypes(Device_Keyboard)",
                                  "types VDeviceTypes()",
                                  "types VDeviceTypes(Device_Keyboard|0x100)",
                                  "types VDeviceTypes(0x300)",
                              }));
}

TEST(Logging, WarningsAreAlwaysWritten)
{
    LogCapture log;
    // Debug is off for this category, but that does not hold back its warnings.
    vCWarning(inputCategory) << "Device discovery cannot open device" << VString("/dev/input/event3");
    vWarning("Could not open keymap file '%s'", "/nonexistent.vmap");
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(log.lines()[0].category, "vesk.test.input");
    EXPECT_EQ(log.lines()[0].message, "Device discovery cannot open device \"/dev/input/event3\"");
    EXPECT_EQ(log.lines()[1].category, "default");
    EXPECT_EQ(log.lines()[1].message, "Could not open keymap file '/nonexistent.vmap'");
    EXPECT_TRUE(log.debugLines().empty());
}

TEST(Logging, ErrnoWarningAppendsTheSystemMessage)
{
    LogCapture log;
    // The error number is passed as an argument, so the message does not depend on what errno
    // holds by then.
    vErrnoWarning(ENODEV, "evdevkeyboard: Could not read from input device");
    vErrnoWarning(EACCES, "open %s failed", "/dev/input/event1");
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  std::string("evdevkeyboard: Could not read from input device (") +
                                      std::strerror(ENODEV) + ")",
                                  std::string("open /dev/input/event1 failed (") + std::strerror(EACCES) + ")",
                              }));
    EXPECT_EQ(log.lines()[0].category, "default");
}

TEST(Logging, PrintfDebugLinesGoToTheirCategory)
{
    LogCapture log("vesk.test.input.keymap.debug=true");
    // The width of 3 pads the number to " 30", hence the space after the equals sign.
    vCDebugF(keymapCategory, "keycode=%3d", 30);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, "vesk.test.input.keymap");
    EXPECT_EQ(log.lines()[0].message, "keycode= 30");
}

TEST(Logging, DefaultOutputIsOneLineOnStandardError)
{
    // No LogCapture is alive here, so the lines take the default route. Lines of a named category
    // get its name as a prefix; those of the default category get none.
    testing::internal::CaptureStderr();
    vWarning("plain %s", "warning");
    vCWarning(otherCategory) << "with" << VString("category");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain warning\nvesk.other: with \"category\"\n");
}

TEST(Logging, CaptureRestoresThePreviousHandler)
{
    LogCapture outer;
    {
        // While it lives, the inner capture takes the lines alone; when its scope ends, output
        // goes back to the outer one.
        LogCapture inner;
        vWarning("inner");
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"inner"});
    }
    vWarning("outer");
    EXPECT_EQ(outer.messages(), std::vector<std::string>{"outer"});
    // The search matches parts of a message, so "out" is found in "outer".
    EXPECT_TRUE(outer.contains("out"));
    EXPECT_FALSE(outer.contains("inner"));
}

} // namespace
