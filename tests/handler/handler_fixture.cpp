/*
 * Builds what the handler tests start from: a handler on the emulated keyboard's node, keymap
 * files in the temporary directory, and small tables to fill them with. A failed open or write
 * throws, which ends the test at once, since gtest's ASSERT macros cannot be used in functions
 * that return a value.
 */
#include "handler_fixture.h"

#include <fcntl.h>
#include <linux/input.h>

#include <stdexcept>

#include "vkeymapfile.h"

std::unique_ptr<VEvdevKeyboardHandler> HandlerTest::makeHandler(const VString &keymapFile, bool disableZap,
                                                                bool enableCompose)
{
    int fd = ::open(keyboard.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + keyboard.path());
    // fd is passed as a variable that the constructor sets to -1 once it owns the descriptor, so
    // nothing here may close it afterwards.
    auto handler = std::make_unique<VEvdevKeyboardHandler>(VString(keyboard.path()), fd, disableZap, enableCompose,
                                                           keymapFile);
    EXPECT_EQ(fd, -1) << "the handler takes the descriptor over";
    return handler;
}

std::string HandlerTest::writeKeymap(const std::string &name, const std::vector<VKeymap::KeymapEntry> &keymap,
                                     const std::vector<VKeymap::ComposeEntry> &compose)
{
    const std::string path = temp.file(name);
    // Without compose records the writer gets a null pointer along with the count 0.
    if (!writeKeymapFile(VString(path), keymap.data(), uint32_t(keymap.size()),
                         compose.empty() ? nullptr : compose.data(), uint32_t(compose.size())))
        throw std::runtime_error("cannot write " + path);
    return path;
}

const std::vector<VKeymap::KeymapEntry> &smallKeymap()
{
    // Built on the first call and kept until the program ends, so pointers taken from data() stay
    // valid and separate calls for data() and size() refer to the same table.
    static const std::vector<VKeymap::KeymapEntry> keymap = {
        {KEY_A, u'a', 0x41, 0x00, VKeymap::Letter, 0},
        {KEY_A, u'A', 0x41, 0x01, VKeymap::Letter, 0},
        {KEY_B, u'b', 0x42, 0x00, VKeymap::Letter, 0},
        {KEY_LEFTSHIFT, 0xffff, 0x01000020, 0x00, VKeymap::Modifier, VKeymap::ModShiftBit},
    };
    return keymap;
}

const std::vector<VKeymap::ComposeEntry> &smallCompose()
{
    // '^' followed by a gives U+00E2, and followed by e gives U+00EA.
    static const std::vector<VKeymap::ComposeEntry> compose = {{u'^', u'a', 0x00e2}, {u'^', u'e', 0x00ea}};
    return compose;
}

std::string substitute(std::string text, const std::string &path)
{
    // Each search starts again at the front, so path must not contain "@" itself or the loop would
    // never end.
    for (size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, path);
    return text;
}
