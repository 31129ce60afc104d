// keyview --json as a child process on an emulated keyboard: the lines it
// writes for a typed sequence, and how it ends. The child inherits the
// umockdev environment of this process, so it sees the same emulated nodes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"

// Spawns keyview --json, types on an emulated keyboard and compares the child's output line by
// line. KeyviewProcess gathers both output pipes into buffers through one poll step, which
// readLine, readAllLines and wait repeat until they have what they need. Tests that type or send a
// signal first read the device count line, so that the child is known to be listening. Standard
// error is complete only after wait() returns.
extern char **environ;

namespace {

// keyview with its standard output and error read through pipes.
class KeyviewProcess {
public:
    // Leaves m_pid at -1 when a pipe or the spawn fails, which started() reports. After the spawn
    // the parent closes its copies of the write ends; while it held them, the pipes would never
    // reach their end when the child exits.
    explicit KeyviewProcess(std::vector<std::string> arguments)
    {
        int out[2], err[2];
        // The child must not inherit the original pipe descriptors. The copies that adddup2 makes
        // on 1 and 2 do not carry the close-on-exec flag, so those stay open.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        arguments.insert(arguments.begin(), KEYVIEW_PATH);
        std::vector<char *> argv;
        // These pointers lead into the strings of arguments, so the vector must not change from
        // here until the spawn.
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave the pid unspecified, hence the
        // explicit -1. Passing environ hands on the environment as the fixture has set it by now.
        if (posix_spawn(&m_pid, KEYVIEW_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }

    ~KeyviewProcess()
    {
        // Covers a test that stopped early at a failed ASSERT: the child is killed and reaped.
        // After wait() the pid is -1 and this is skipped.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::close(m_err);
    }

    bool started() const { return m_pid > 0; }

    // The next line of standard output; nothing at its end (or when the child
    // stays silent far longer than any run here needs).
    std::optional<std::string> readLine()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // The buffer is looked at before the end and the deadline, so lines that arrived
            // together with the end are still handed out. From "a\nb\n" this returns "a" and keeps
            // "b\n".
            if (const size_t end = m_outBuffer.find('\n'); end != std::string::npos) {
                std::string line = m_outBuffer.substr(0, end);
                m_outBuffer.erase(0, end + 1);
                return line;
            }
            // Text after the last newline is never returned as a line.
            if (m_outClosed || std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            // Short waits let the loop come back to the deadline even when the child writes
            // nothing.
            pollOnce(200);
        }
    }

    // Every remaining line, until standard output closes.
    std::vector<std::string> readAllLines()
    {
        std::vector<std::string> lines;
        while (std::optional<std::string> line = readLine())
            lines.push_back(*line);
        return lines;
    }

    // The exit status once the child has ended (reading what it still writes).
    int wait()
    {
        // Both pipes are read to their ends before waitpid, because a child blocked on a full pipe
        // would never exit. The loop for standard error has no deadline, so call this only for a
        // child that is about to end.
        readAllLines();
        while (!m_errClosed)
            pollOnce(200);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Keeps the destructor from signalling a pid that may by now belong to another process.
        m_pid = -1;
        // Death by a signal is told apart from an exit in the way shells do it: SIGTERM, 15, gives
        // 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Only for use before wait(): afterwards m_pid is -1, which kill takes as every process the
    // caller may signal.
    void signal(int signo) const { ::kill(m_pid, signo); }
    // Holds what has been read so far; readLine adds to it too, because each poll step serves both
    // pipes.
    const std::string &standardError() const { return m_errBuffer; }

private:
    void pollOnce(int timeoutMs)
    {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        // A timeout and an interrupted poll are treated alike, as the callers loop anyway.
        if (::poll(fds, 2, timeoutMs) <= 0)
            return;
        drain(fds[0], m_out, m_outBuffer, m_outClosed);
        drain(fds[1], m_err, m_errBuffer, m_errClosed);
    }

    static void drain(const pollfd &polled, int fd, std::string &buffer, bool &closed)
    {
        // Once the writer is gone, poll can report POLLHUP without POLLIN. The read must still
        // happen then, since its result of 0 is what sets closed.
        if (closed || !(polled.revents & (POLLIN | POLLHUP)))
            return;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            buffer.append(chunk, size_t(n));
        else if (n == 0)
            closed = true;
    }

    pid_t m_pid = -1;
    int m_out = -1, m_err = -1;
    // m_outBuffer holds only what readLine has not handed out yet, while m_errBuffer keeps
    // everything.
    std::string m_outBuffer, m_errBuffer;
    bool m_outClosed = false, m_errClosed = false;
};

class KeyviewJson : public ::testing::Test {
protected:
    // keyboard refers to a device owned by testbed, so testbed has to stay declared before it.
    KeyviewJson() : keyboard(testbed.addDevice("input/event0")) { searchBuiltPlugins(); }

    // Takes the variable away before any child is spawned, so that a developer's own setting
    // cannot alter the results.
    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
    EmulatedDevice &keyboard;
};

const std::string CountLine = R"({"event":"deviceCount","type":2,"count":1})";

std::string modifiersLine(unsigned modifiers)
{
    // For Shift, 0x02000000, this gives {"event":"modifiers","modifiers":33554432}.
    return R"({"event":"modifiers","modifiers":)" + std::to_string(modifiers) + "}";
}

// The translator hands the key event's modifiers over as its native modifiers too.
std::string keyLine(int type, unsigned key, unsigned modifiers, unsigned scanCode, const std::string &text)
{
    // The text comes in as a finished JSON string, quotes and escapes included, so a test can
    // spell out the escaping it expects. autorepeat is fixed at false, which is why the repeat
    // below is written out in full.
    return R"({"event":"key","type":)" + std::to_string(type) + R"(,"key":)" + std::to_string(key)
        + R"(,"modifiers":)" + std::to_string(modifiers) + R"(,"nativeScanCode":)" + std::to_string(scanCode)
        + R"(,"nativeVirtualKey":0,"nativeModifiers":)" + std::to_string(modifiers) + R"(,"text":)" + text
        + R"(,"autorepeat":false,"count":1})";
}

TEST_F(KeyviewJson, TypedSequenceGivesExactlyTheseLines)
{
    // Composing is switched on for the dead circumflex. The 20 seconds only end the child if the
    // quit never comes.
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0:enable-compose", "--json",
                            "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), CountLine) << keyview.standardError();

    const unsigned Shift = 0x02000000, Control = 0x04000000, Alt = 0x08000000;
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

    // Type 6 is a press and 7 a release, and scan codes are the kernel's plus 8: KEY_A is 30,
    // shown as 38. The modifiers line holds the state after the key, the key line the state before
    // it, so pressing Shift gives 33554432 and then 0. The dead key adds no lines, neither for its
    // press nor for its release. The composed press has the two UTF-8 bytes of U+00EA as its text,
    // but its release is a plain "e".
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
        R"({"event":"key","type":6,"key":65,"modifiers":0,"nativeScanCode":38,"nativeVirtualKey":0,"nativeModifiers":0,"text":"a","autorepeat":true,"count":1})",
        // A modifier key tells the modifiers it leads to, then its event with the ones before.
        modifiersLine(Control), keyLine(6, 0x01000021, 0, 37, R"("")"),
        modifiersLine(Control | Alt), keyLine(6, 0x01000023, Control, 64, R"("")"),
        // Backspace with Ctrl+Alt gives no key event: it quits.
        R"({"event":"quit"})",
    };
    const std::vector<std::string> lines = keyview.readAllLines();
    // Running to the longer of the two lists reports missing and surplus lines alike, each with
    // its index.
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i;
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

TEST_F(KeyviewJson, SilenceEndsItWithoutAQuitLine)
{
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0", "--json", "--exit-after", "300"});
    ASSERT_TRUE(keyview.started());
    // The count line alone: running out of time writes no "quit" line, yet the exit status is 0.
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
    // No call with 0 is recorded: the kernel drops a grab when the descriptor closes.
    EXPECT_EQ(keyboard.grabArguments(), std::vector<int>{1});
}

TEST_F(KeyviewJson, DeviceThatCannotBeOpenedIsExplainedOnStandardError)
{
    // The testbed has only event0, so this node is missing.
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
    // An unknown key ends keyview with 1 before it writes any JSON.
    EXPECT_EQ(keyview.wait(), 1);
    EXPECT_NE(keyview.standardError().find("no input plugin answers to the key 'nosuchplugin'"), std::string::npos)
        << keyview.standardError();
}

} // namespace
