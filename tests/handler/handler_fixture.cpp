#include "handler_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "vkeymapfile.h"

TempDir::TempDir()
{
    char pattern[] = "/tmp/vesk-handler-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::unique_ptr<VEvdevKeyboardHandler> HandlerTest::makeHandler(const VString &keymapFile, bool disableZap,
                                                                bool enableCompose)
{
    int fd = ::open(keyboard.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + keyboard.path());
    auto handler = std::make_unique<VEvdevKeyboardHandler>(VString(keyboard.path()), fd, disableZap, enableCompose,
                                                           keymapFile);
    EXPECT_EQ(fd, -1) << "the handler takes the descriptor over";
    return handler;
}

std::string HandlerTest::writeKeymap(const std::string &name, const std::vector<VKeymap::KeymapEntry> &keymap,
                                     const std::vector<VKeymap::ComposeEntry> &compose)
{
    const std::string path = temp.path(name);
    if (!writeKeymapFile(VString(path), keymap.data(), uint32_t(keymap.size()),
                         compose.empty() ? nullptr : compose.data(), uint32_t(compose.size())))
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string descriptorTarget(int fd)
{
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

int descriptorsOpenOn(const std::string &target)
{
    int count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (dirent *entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                count += descriptorTarget(std::atoi(entry->d_name)) == target;
        ::closedir(dir);
    }
    return count;
}

bool isOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

const std::vector<VKeymap::KeymapEntry> &smallKeymap()
{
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
    static const std::vector<VKeymap::ComposeEntry> compose = {{u'^', u'a', 0x00e2}, {u'^', u'e', 0x00ea}};
    return compose;
}
