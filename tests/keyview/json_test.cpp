// keyview --json as a child process on an emulated keyboard: the lines it
// writes for a typed sequence, and how it ends. The child inherits the
// umockdev environment of this process, so it sees the same emulated nodes.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "json_lines.h"
#include "keyview_process.h"
#include "one_keyboard_fixture.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vkeymapfile.h"
#include "vlinuxkeynames.h"

namespace {

class KeyviewJson : public KeyviewOnOneKeyboard<> {
protected:
    const TempDir dir;
};

const std::string CountLine = R"({"event":"deviceCount","type":2,"count":1})";

std::string modifiersLine(unsigned modifiers)
{
    return R"({"event":"modifiers","modifiers":)" + std::to_string(modifiers) + "}";
}

// The translator hands the key event's modifiers over as its native modifiers
// too; keyview adds the Linux key (the scan code less 8) and its time, which
// the lines are compared without.
std::string keyLine(int type, unsigned key, unsigned modifiers, unsigned scanCode, const std::string &text,
                    bool autorepeat = false)
{
    return R"({"event":"key","type":)" + std::to_string(type) + R"(,"key":)" + std::to_string(key)
        + R"(,"modifiers":)" + std::to_string(modifiers) + R"(,"nativeScanCode":)" + std::to_string(scanCode)
        + R"(,"nativeVirtualKey":0,"nativeModifiers":)" + std::to_string(modifiers) + R"(,"text":)" + text
        + R"(,"autorepeat":)" + (autorepeat ? "true" : "false") + R"(,"count":1,"code":)"
        + std::to_string(scanCode - 8) + R"(,"name":")" + std::string(linuxKeyName(uint16_t(scanCode - 8)))
        + R"("})";
}

// The lines with the time taken out of each key event, which must carry one
// between from and to, each no earlier than the one before.
std::vector<std::string> withoutTimes(std::vector<std::string> lines, int64_t from, int64_t to)
{
    int64_t previous = from;
    for (std::string &line : lines) {
        const bool keyEvent = line.starts_with(R"({"event":"key",)");
        const std::optional<int64_t> time = takeTime(line);
        EXPECT_EQ(time.has_value(), keyEvent) << line;
        if (!time)
            continue;
        EXPECT_GE(*time, previous) << line;
        EXPECT_LE(*time, to) << line;
        previous = *time;
    }
    return lines;
}

TEST_F(KeyviewJson, TypedSequenceGivesExactlyTheseLines)
{
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0:enable-compose", "--json",
                            "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), CountLine) << keyview.standardError();

    const unsigned Shift = 0x02000000, Control = 0x04000000, Alt = 0x08000000;
    const int64_t typingStarts = monotonicMicroseconds();
    keyboard.key(KEY_A, 1);
    keyboard.key(KEY_A, 0);
    keyboard.key(KEY_LEFTSHIFT, 1);
    keyboard.key(KEY_SLASH, 1);  // '?': a character that JSON leaves as it is
    keyboard.key(KEY_SLASH, 0);
    keyboard.key(KEY_LEFTSHIFT, 0);
    keyboard.key(KEY_APOSTROPHE, 1);  // '\'' and then '"', which JSON escapes
    keyboard.key(KEY_APOSTROPHE, 0);
    keyboard.key(KEY_LEFTSHIFT, 1);
    keyboard.key(KEY_APOSTROPHE, 1);
    keyboard.key(KEY_APOSTROPHE, 0);
    keyboard.key(KEY_LEFTSHIFT, 0);
    keyboard.key(KEY_RIGHTALT, 1);  // AltGr+6: dead circumflex, then e gives U+00EA
    keyboard.key(KEY_6, 1);
    keyboard.key(KEY_6, 0);
    keyboard.key(KEY_RIGHTALT, 0);
    keyboard.key(KEY_E, 1);
    keyboard.key(KEY_E, 0);
    keyboard.key(KEY_A, 2);  // a repeat
    keyboard.key(KEY_LEFTCTRL, 1);  // Ctrl+Alt+Backspace: zap
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_BACKSPACE, 1);

    const std::vector<std::string> expected = {
        modifiersLine(0), keyLine(6, 0x41, 0, 38, R"("a")"),
        modifiersLine(0), keyLine(7, 0x41, 0, 38, R"("a")"),
        modifiersLine(Shift), keyLine(6, 0x01000020, 0, 50, R"("")"),
        modifiersLine(Shift), keyLine(6, '?', Shift, 61, R"("?")"),
        modifiersLine(Shift), keyLine(7, '?', Shift, 61, R"("?")"),
        modifiersLine(0), keyLine(7, 0x01000020, Shift, 50, R"("")"),
        modifiersLine(0), keyLine(6, '\'', 0, 48, R"("'")"),
        modifiersLine(0), keyLine(7, '\'', 0, 48, R"("'")"),
        modifiersLine(Shift), keyLine(6, 0x01000020, 0, 50, R"("")"),
        modifiersLine(Shift), keyLine(6, '"', Shift, 48, R"("\"")"),
        modifiersLine(Shift), keyLine(7, '"', Shift, 48, R"("\"")"),
        modifiersLine(0), keyLine(7, 0x01000020, Shift, 50, R"("")"),
        modifiersLine(0), keyLine(6, 0x01001103, 0, 108, R"("")"),
        modifiersLine(0), keyLine(7, 0x01001103, 0, 108, R"("")"),
        modifiersLine(0), keyLine(6, 0x01ffffff, 0, 26, "\"\xc3\xaa\""),
        modifiersLine(0), keyLine(7, 'E', 0, 26, R"("e")"),
        // A repeat tells no modifiers of its own.
        keyLine(6, 0x41, 0, 38, R"("a")", true),
        // A modifier key tells the modifiers it leads to, then its event with the ones before.
        modifiersLine(Control), keyLine(6, 0x01000021, 0, 37, R"("")"),
        modifiersLine(Control | Alt), keyLine(6, 0x01000023, Control, 64, R"("")"),
        // Backspace with Ctrl+Alt gives no key event: it quits.
        R"({"event":"quit"})",
    };
    std::vector<std::string> lines = keyview.readAllLines();
    lines = withoutTimes(std::move(lines), typingStarts, monotonicMicroseconds());
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i;
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

// A script that writes a key to a device lines the event up with what it
// wrote by its time: between the write and the line read back.
TEST_F(KeyviewJson, EachKeyEventCarriesTheLinuxKeyAndTheTimeKeyviewGotIt)
{
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0", "--json", "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), CountLine) << keyview.standardError();
    for (const uint16_t code : {KEY_A, KEY_SPACE, KEY_KP7}) {
        const int64_t written = monotonicMicroseconds();
        keyboard.key(code, 1);
        std::optional<std::string> line = nextLineOf(keyview, {R"({"event":"key")"});
        const int64_t read = monotonicMicroseconds();
        ASSERT_TRUE(line) << keyview.standardError();
        const std::optional<int64_t> time = takeTime(*line);
        ASSERT_TRUE(time) << *line;
        EXPECT_GE(*time, written) << *line;
        EXPECT_LE(*time, read) << *line;
        EXPECT_TRUE(line->ends_with(R"(,"code":)" + std::to_string(code) + R"(,"name":")"
                                    + std::string(linuxKeyName(code)) + R"("})"))
            << *line;
    }
    keyview.signal(SIGTERM);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

// A key code that the kernel's headers do not name (a keymap file may give it
// a record) has no name; keyview invents none.
TEST_F(KeyviewJson, AKeyWithoutALinuxNameHasANullName)
{
    constexpr uint16_t Unnamed = 195;
    ASSERT_TRUE(linuxKeyName(Unnamed).empty());
    const VKeymap::KeymapEntry record{Unnamed, 'x', 'X', 0, 0, 0};
    ASSERT_TRUE(writeKeymapFile(VString::fromLocal8Bit(dir.file("unnamed.vmap")), &record, 1, nullptr, 0));
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0:keymap=" + dir.file("unnamed.vmap"), "--json",
                            "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), CountLine) << keyview.standardError();
    keyboard.key(Unnamed, 1);
    std::optional<std::string> line = nextLineOf(keyview, {R"({"event":"key")"});
    ASSERT_TRUE(line) << keyview.standardError();
    ASSERT_TRUE(takeTime(*line)) << *line;
    EXPECT_TRUE(line->ends_with(R"("text":"x","autorepeat":false,"count":1,"code":195,"name":null})")) << *line;
    keyview.signal(SIGTERM);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

TEST_F(KeyviewJson, SilenceEndsItWithoutAQuitLine)
{
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0", "--json", "--exit-after", "300"});
    ASSERT_TRUE(keyview.started());
    EXPECT_EQ(keyview.readAllLines(), std::vector<std::string>{CountLine});
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

TEST_F(KeyviewJson, TerminationSignalEndsItAndClosesTheDevice)
{
    KeyviewProcess keyview({"--json", "-plugin", "evdevkeyboard:/dev/input/event0:grab=1"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), CountLine) << keyview.standardError();
    keyview.signal(SIGTERM);
    EXPECT_TRUE(keyview.readAllLines().empty());
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
    EXPECT_EQ(keyboard.grabArguments(), std::vector<int>{1});
}

TEST_F(KeyviewJson, DeviceThatCannotBeOpenedIsExplainedOnStandardError)
{
    KeyviewProcess keyview({"--json", "-plugin", "evdevkeyboard:/dev/input/event7"});
    ASSERT_TRUE(keyview.started());
    EXPECT_TRUE(keyview.readAllLines().empty()) << "standard output carries JSON lines only";
    EXPECT_EQ(keyview.wait(), 1);
    const std::string &err = keyview.standardError();
    EXPECT_NE(err.find("Failed to open keyboard device /dev/input/event7"), std::string::npos) << err;
    EXPECT_NE(err.find("no keyboard is attached"), std::string::npos) << err;
    EXPECT_NE(err.find("does not exist"), std::string::npos) << err;
    // The group hint is for devices that are there but not allowed.
    EXPECT_EQ(err.find("'input' group"), std::string::npos) << err;
}

TEST_F(KeyviewJson, UnknownPluginKeyIsAnError)
{
    KeyviewProcess keyview({"--json", "-plugin", "nosuchplugin"});
    ASSERT_TRUE(keyview.started());
    EXPECT_TRUE(keyview.readAllLines().empty());
    EXPECT_EQ(keyview.wait(), 1);
    EXPECT_NE(keyview.standardError().find("no input plugin answers to the key 'nosuchplugin'"), std::string::npos)
        << keyview.standardError();
}

} // namespace
