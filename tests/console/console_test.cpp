// The VT console on an emulated VT: what taking a VT changes and what comes
// back when it goes, the nodes it leaves alone, and the switches away and
// back as the kernel makes them (the release and acquire signals).

#include <gtest/gtest.h>

#include <linux/kd.h>
#include <linux/vt.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "emulated_vt.h"
#include "log_capture.h"
#include "recording_receiver.h"
#include "vcoreapplication.h"
#include "vvtconsole.h"

namespace {

constexpr const char *NotTaken = "evdevkeyboard: not taking a VT:";

// Runs the event loop until done() holds, or a while.
bool waitFor(const std::function<bool()> &done)
{
    return EmulatedDevice::waitFor(done);
}

EmulatedVtDescription vtNumber(int number, int active = 1)
{
    EmulatedVtDescription description;
    description.number = number;
    description.minor = unsigned(number);
    description.active = active;
    return description;
}

class VtConsoleTest : public ::testing::Test {
protected:
    EmulatedTestbed testbed;
    LogCapture log{"vesk.nyx.input.debug=true"};
};

TEST_F(VtConsoleTest, TakingSwitchesTheKeyboardOffAndTheModeFoundComesBack)
{
    struct Row {
        const char *node;
        int number;
        int mode;
    };
    for (const Row row : {Row{"tty1", 1, K_UNICODE}, Row{"tty2", 2, K_XLATE}, Row{"tty3", 3, K_MEDIUMRAW}}) {
        EmulatedVtDescription description = vtNumber(row.number, row.number);
        description.keyboardMode = row.mode;
        EmulatedVt vt(testbed, row.node, description);
        {
            const std::unique_ptr<VVtConsole> console = VVtConsole::take(VString(vt.path()));
            ASSERT_NE(console, nullptr) << row.node;
            EXPECT_EQ(console->number(), row.number);
            EXPECT_TRUE(console->isActive());
            EXPECT_EQ(vt.keyboardMode(), K_OFF) << "no key typed reaches the tty";
            EXPECT_EQ(vt.vtMode(), VT_PROCESS);
            EXPECT_EQ(vt.releaseSignal(), VVtConsole::ReleaseSignal);
            EXPECT_EQ(vt.acquireSignal(), VVtConsole::AcquireSignal);
        }
        EXPECT_EQ(vt.keyboardMode(), row.mode) << row.node;
        EXPECT_EQ(vt.vtMode(), VT_AUTO) << row.node;
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(VtConsoleTest, TheControllingTerminalIsTakenWhenNoPathIsGiven)
{
    EmulatedVt controlling(testbed, "tty", vtNumber(4, 4));
    const std::unique_ptr<VVtConsole> console = VVtConsole::take(VString());
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->number(), 4);
    EXPECT_EQ(controlling.keyboardMode(), K_OFF);
}

TEST_F(VtConsoleTest, ANodeThatIsNoVtIsLeftAloneWithOneWarning)
{
    EmulatedVtDescription serial = vtNumber(1);
    serial.minor = 64;  // ttyS0 shares the VTs' major
    EmulatedVt serialLine(testbed, "ttyS0", serial);
    EmulatedVtDescription pty = vtNumber(1);
    pty.major = 136;
    pty.minor = 0;
    EmulatedVt pseudoTerminal(testbed, "pts0", pty);
    EmulatedVt controllingPty(testbed, "tty", pty);

    struct Row {
        std::string path;
        const char *warning;
    };
    const Row rows[] = {
        {"/dev/ttyS0", "/dev/ttyS0 is not a VT"},
        {"/dev/pts0", "/dev/pts0 is not a VT"},
        {"/dev/null", "/dev/null is not a VT"},
        {"/dev/vesk-no-such-tty", "cannot open /dev/vesk-no-such-tty (No such file or directory)"},
        {"", "the controlling terminal is not a VT"},
    };
    for (const Row &row : rows) {
        log.clear();
        EXPECT_EQ(VVtConsole::take(VString(row.path)), nullptr) << row.path;
        ASSERT_EQ(log.warnings().size(), 1u) << row.path;
        EXPECT_EQ(log.warnings()[0].message, std::string(NotTaken) + " " + row.warning);
    }
    for (const EmulatedVt *node : {&serialLine, &pseudoTerminal, &controllingPty}) {
        EXPECT_EQ(node->keyboardMode(), K_UNICODE) << node->path();
        EXPECT_EQ(node->vtMode(), VT_AUTO) << node->path();
    }
}

TEST_F(VtConsoleTest, AVtThatRefusesItsSettingsIsLeftAsItWasWithOneWarning)
{
    EmulatedVt vt(testbed, "tty2", vtNumber(2, 2));
    vt.refuseSettings();
    EXPECT_EQ(VVtConsole::take(VString(vt.path())), nullptr);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message,
              std::string(NotTaken) + " VT 2 must be the controlling terminal of the process, or the process needs "
                                      "CAP_SYS_TTY_CONFIG, to switch its keyboard off (Operation not permitted)");
    EXPECT_EQ(vt.keyboardMode(), K_UNICODE);
    EXPECT_EQ(vt.vtMode(), VT_AUTO);
}

TEST_F(VtConsoleTest, OneVtIsHeldPerProcess)
{
    EmulatedVt first(testbed, "tty1", vtNumber(1));
    EmulatedVt second(testbed, "tty2", vtNumber(2));
    const std::unique_ptr<VVtConsole> console = VVtConsole::take(VString(first.path()));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(VVtConsole::take(VString(second.path())), nullptr);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message, std::string(NotTaken) + " the process holds one already");
    EXPECT_EQ(second.keyboardMode(), K_UNICODE);
}

TEST_F(VtConsoleTest, AReleaseIsToldBeforeTheSwitchGoesOnAndAnAcquireAfterItIsAcknowledged)
{
    EmulatedVt vt(testbed, "tty1", vtNumber(1));
    const std::unique_ptr<VVtConsole> console = VVtConsole::take(VString(vt.path()));
    ASSERT_NE(console, nullptr);
    std::vector<std::string> told;
    console->released.connect(console.get(), [&] {
        told.push_back("released, switch pending " + std::to_string(vt.switchPending()));
    });
    console->acquired.connect(console.get(), [&] {
        told.push_back("acquired, answers " + std::to_string(vt.releaseAnswers().size()));
    });

    vt.switchTo(2);  // chvt 2
    ASSERT_TRUE(waitFor([&] { return vt.activeVt() == 2; }));
    EXPECT_FALSE(console->isActive());
    EXPECT_EQ(vt.releaseAnswers(), std::vector<int>{1});

    vt.switchTo(1);
    ASSERT_TRUE(waitFor([&] { return console->isActive(); }));
    EXPECT_EQ(vt.releaseAnswers(), (std::vector<int>{1, VT_ACKACQ}));
    EXPECT_EQ(told, (std::vector<std::string>{"released, switch pending 1", "acquired, answers 2"}));
    EXPECT_EQ(log.count("Released VT 1"), 1);
    EXPECT_EQ(log.count("Acquired VT 1"), 1);
}

TEST_F(VtConsoleTest, SwitchesAskedForGoToTheirVt)
{
    EmulatedVtDescription description = vtNumber(1);
    description.inUse = {1, 2, 5};
    EmulatedVt vt(testbed, "tty1", description);
    const std::unique_ptr<VVtConsole> console = VVtConsole::take(VString(vt.path()));
    ASSERT_NE(console, nullptr);

    struct Row {
        const char *what;
        std::function<void()> ask;
        std::vector<int> activations;  // VT_ACTIVATE asked for
    };
    const Row rows[] = {
        {"VT 3", [&] { console->activate(3); }, {3}},
        {"the previous VT, wrapping round", [&] { console->activatePrevious(); }, {5}},
        {"the next VT", [&] { console->activateNext(); }, {2}},
        {"this VT", [&] { console->activate(1); }, {}},
        {"no VT", [&] { console->activate(0); }, {}},
        {"a VT beyond the last", [&] { console->activate(MAX_NR_CONSOLES + 1); }, {}},
    };
    for (const Row &row : rows) {
        const size_t before = vt.activations().size();
        row.ask();
        const std::vector<int> all = vt.activations();
        EXPECT_EQ(std::vector<int>(all.begin() + long(before), all.end()), row.activations) << row.what;
        if (row.activations.empty())
            continue;
        ASSERT_TRUE(waitFor([&] { return vt.activeVt() == row.activations.back(); })) << row.what;
        vt.switchTo(1);
        ASSERT_TRUE(waitFor([&] { return console->isActive(); })) << row.what;
    }
}

TEST_F(VtConsoleTest, AVtNotOnScreenAtTheStartStartsAway)
{
    EmulatedVt vt(testbed, "tty1", vtNumber(1, 2));
    const std::unique_ptr<VVtConsole> console = VVtConsole::take(VString(vt.path()));
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->isActive());
    int acquired = 0;
    console->acquired.connect(console.get(), [&] { ++acquired; });
    vt.switchTo(1);
    ASSERT_TRUE(waitFor([&] { return console->isActive(); }));
    EXPECT_EQ(acquired, 1);
}

TEST_F(VtConsoleTest, AHangUpGivesTheVtBackAtOnceAndAsksTheApplicationToQuit)
{
    RecordingReceiver receiver;
    EmulatedVt vt(testbed, "tty1", vtNumber(1));
    const std::unique_ptr<VVtConsole> console = VVtConsole::take(VString(vt.path()));
    ASSERT_NE(console, nullptr);
    raise(SIGHUP);
    ASSERT_TRUE(waitFor([&] { return vt.vtMode() == VT_AUTO; }));
    EXPECT_EQ(vt.keyboardMode(), K_UNICODE);
    RecordingReceiver::flush();
    EXPECT_EQ(receiver.quitCount(), 1);
    EXPECT_TRUE(VCoreApplication::quitPending());
    VCoreApplication::exec();  // takes the quit up
}

} // namespace
