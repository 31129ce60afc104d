// keymap=system on a keyboard: the layout the system names types, and
// without one the keyboard types with the built-in US layout.

#include <linux/input.h>

#include <filesystem>

#include "handler_fixture.h"
#include "scoped_environment.h"
#include "vsystemkeyboard.h"

namespace {

// Opens keyboards with "keymap=system" and checks which keymap the handler ends up with. One
// temporary directory stands in for the system root and another is the keymap search path, both
// set through environment variables before openKeyboard runs. The tests differ in what they put
// there: a vconsole.conf, nothing, or a file called "system" in the current directory.
class KeymapSystemTest : public HandlerTest {
protected:
    KeymapSystemTest()
    {
        std::filesystem::create_directories(root.file("etc"));
        // KEY_A types q.
        writeKeymap("qwerty-swapped.vmap", {{KEY_A, u'q', 0x51, 0x00, VKeymap::Letter, 0}}, {});
    }

    // Must stay declared before rootVariable, whose initialiser takes its path; members are built
    // in declaration order.
    TempDir root;
    const ScopedEnvironment rootVariable{SystemRootVariable, root.path()};
    const ScopedEnvironment keymapPath{"VESK_KEYMAP_PATH", temp.path()};
    RecordingReceiver receiver;
};

}  // namespace

TEST_F(KeymapSystemTest, LayoutOfTheSystemTypes)
{
    // KEYMAP is the fixture's file name without .vmap, and XKB layout and variant joined by a
    // hyphen give the same name, so this does not tell which was used.
    root.write("etc/vconsole.conf", "KEYMAP=qwerty-swapped\nXKBLAYOUT=qwerty\nXKBVARIANT=swapped\n");
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString("keymap=system"), {});
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->keymapSize(), 1);
    EXPECT_TRUE(handler->keyState.composeEnabled) << "as with any keymap file";

    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !receiver.keyEvents().empty(); }));
    EXPECT_EQ(receiver.keyEvents()[0].text, VString("q"));
}

TEST_F(KeymapSystemTest, WithoutALayoutTheBuiltinLayoutTypes)
{
    LogCapture log;
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString("keymap=system"), {});
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->keymap(), &VKeymap::builtinKeymap[0]);
    ASSERT_EQ(log.warnings().size(), 1u);
    // rfind with position 0 returns 0 only for a matching prefix, so the rest of the message is
    // left open.
    EXPECT_EQ(log.warnings()[0].message.rfind("keymap=system: neither " + root.path() + "/etc/vconsole.conf", 0), 0u)
        << log.warnings()[0].message;
}

TEST_F(KeymapSystemTest, FileNamedSystemInTheCurrentDirectoryIsThatFile)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    writeKeymap("system", smallKeymap(), {});
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString("keymap=system"), {});
    // Restored before the assertion, which returns on failure and would leave later tests in the
    // wrong directory.
    std::filesystem::current_path(previous);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->keymapSize(), int32_t(smallKeymap().size()));
}
