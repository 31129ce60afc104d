// openKeyboard on the host's character devices that are no event devices:
// each is refused with the version query's error and nothing is written into
// it. Outside the emulation, whose preload answers the ioctls of every /dev
// node itself (the emulated tty-like node: open_test.cpp).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "log_capture.h"
#include "open_descriptors.h"
#include "vevdevkeyboardhandler.h"
#include "vfd.h"

namespace {

// A node to open, and what reached it.
struct Node {
    std::string path;
    // Bytes written into the node so far; none for a node that keeps nothing (/dev/null, /dev/zero).
    std::function<std::optional<size_t>()> bytesWritten = [] { return std::nullopt; };
};

class NotEventDeviceTest;

struct NotEventDeviceCase {
    const char *name;
    Node (*make)(NotEventDeviceTest &test);
};

class NotEventDeviceTest : public ::testing::TestWithParam<NotEventDeviceCase> {
public:
    ~NotEventDeviceTest() override { vCloseOnce(m_ptyMaster); }

    // The terminal side of a new pseudo-terminal; what reaches it is read on the other side.
    Node pty()
    {
        m_ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_ptyMaster < 0 || ::grantpt(m_ptyMaster) != 0 || ::unlockpt(m_ptyMaster) != 0)
            throw std::runtime_error("no pseudo-terminal");
        return {::ptsname(m_ptyMaster), [this]() -> std::optional<size_t> {
                    char bytes[256];
                    const ssize_t n = ::read(m_ptyMaster, bytes, sizeof bytes);
                    return n > 0 ? size_t(n) : 0;
                }};
    }

private:
    int m_ptyMaster = -1;
};

const NotEventDeviceCase cases[] = {
    {"dev_null", [](NotEventDeviceTest &) { return Node{"/dev/null"}; }},
    {"dev_zero", [](NotEventDeviceTest &) { return Node{"/dev/zero"}; }},
    {"pty", [](NotEventDeviceTest &test) { return test.pty(); }},
};

void PrintTo(const NotEventDeviceCase &c, std::ostream *out)
{
    *out << c.name;
}

TEST_P(NotEventDeviceTest, IsRefusedAndLeftUntouched)
{
    const Node node = GetParam().make(*this);
    const int openBefore = descriptorsOpenOn(node.path);

    LogCapture log;
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(node.path), "grab=1", {});

    EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(descriptorsOpenOn(node.path), openBefore) << "closed again";
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message,
              "Cannot open keyboard input device '" + node.path + "': Inappropriate ioctl for device");
    if (const std::optional<size_t> written = node.bytesWritten()) {
        EXPECT_EQ(*written, 0u) << "no LED records written into it";
    }
}

INSTANTIATE_TEST_SUITE_P(HostNodes, NotEventDeviceTest, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
