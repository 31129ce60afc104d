// The VT given back on every way out of keyview with "vt": the keyboard mode
// it had before and automatic switching, after zap, SIGTERM, SIGINT, SIGHUP
// and the crash signals (which still end keyview by themselves), also with
// the controlling terminal taken; and after SIGKILL, which nothing can catch,
// keyview --restore-vt mends it.

#include <linux/input.h>
#include <linux/kd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "case_context.h"
#include "case_report.h"
#include "session.h"
#include "vt_session.h"

extern char **environ;

namespace {

enum class Way { Zap, Signal };

struct RestoreRow {
    const char *what;
    Way way;
    int signal;        // the signal sent (Way::Signal)
    bool killedBy;     // keyview ends by the signal itself, not by exiting
    int keyboardMode;  // VT 1's mode before keyview starts
    bool controlling;  // VT 1 is keyview's controlling terminal, taken with a bare "vt"
};

const RestoreRow rows[] = {
    {"zap", Way::Zap, 0, false, K_UNICODE, false},
    {"SIGTERM", Way::Signal, SIGTERM, false, K_XLATE, false},
    {"SIGINT", Way::Signal, SIGINT, false, K_UNICODE, false},
    {"SIGHUP", Way::Signal, SIGHUP, false, K_UNICODE, false},
    {"SIGSEGV", Way::Signal, SIGSEGV, true, K_XLATE, false},
    {"SIGABRT", Way::Signal, SIGABRT, true, K_UNICODE, false},
    {"SIGTERM, VT 1 the controlling terminal", Way::Signal, SIGTERM, false, K_UNICODE, true},
};

// Waits until keyview catches the signal: before its handler is in place the signal would end it outright.
bool waitUntilCaught(KeyviewProcess &keyview, int signal)
{
    const auto deadline = KeyviewProcess::Clock::now() + AnswerTimeout;
    while (keyview.running() && !keyview.catchesSignal(signal) && KeyviewProcess::Clock::now() < deadline)
        keyview.settle(std::chrono::milliseconds(5));
    return keyview.catchesSignal(signal);
}

bool expectKilledBy(CaseReport &report, KeyviewProcess &keyview, int signal, std::string_view what)
{
    const std::optional<int> status = keyview.waitExit(AnswerTimeout);
    return report.expect(status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal,
                         std::string(what) + ": keyview ends by the signal itself; stderr: " + keyview.errorOutput());
}

// The exit status of a program run to its end, its output to /dev/null; -1 when it cannot run.
int runToEnd(std::vector<std::string> arguments)
{
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void runVtRestoreCase(CaseContext &context)
{
    CaseReport &report = context.report;
    TypingConsole console(report);
    if (!console.ready())
        return;
    auto session = openKeyboard(context, DeviceDescription::keyboard("vesk vt restore keyboard"));
    auto &keyboard = *session.keyboard;

    for (const RestoreRow &row : rows) {
        if (!setKeyboardMode(report, FirstVt, row.keyboardMode))
            continue;
        const std::vector<std::string> parameters{keyboard.node(), row.controlling ? "vt" : "vt=/dev/tty1"};
        auto keyview =
            KeyviewProcess::start(context.keyview, pluginArguments(parameters), report, row.controlling ? FirstVt : "");
        if (!keyview ||
            !report.expect(keyview->waitForDeviceCount(1, AnswerTimeout),
                           std::string(row.what) + ": keyview reports its keyboard; stderr: " + keyview->errorOutput()))
            continue;
        expectTaken(report, FirstVt, row.what);

        bool ended;
        if (row.way == Way::Zap) {
            for (const int code : {KEY_LEFTCTRL, KEY_LEFTALT, KEY_BACKSPACE})
                keyboard.key(code, 1);
            ended = expectCleanExit(report, *keyview, row.what);
            for (const int code : {KEY_BACKSPACE, KEY_LEFTALT, KEY_LEFTCTRL})
                keyboard.key(code, 0);
        } else {
            if (!report.expect(waitUntilCaught(*keyview, row.signal), std::string(row.what) + ": keyview catches it"))
                continue;
            keyview->sendSignal(row.signal);
            ended = row.killedBy ? expectKilledBy(report, *keyview, row.signal, row.what)
                                 : expectCleanExit(report, *keyview, row.what);
        }
        if (ended)
            expectGivenBack(report, FirstVt, row.keyboardMode, std::string("after ") + row.what);
    }

    // SIGKILL leaves the VT as the plugin held it, until keyview --restore-vt.
    if (!setKeyboardMode(report, FirstVt, K_UNICODE))
        return;
    auto keyview = KeyviewProcess::start(context.keyview, pluginArguments({keyboard.node(), "vt=/dev/tty1"}), report);
    if (!keyview || !report.expect(keyview->waitForDeviceCount(1, AnswerTimeout), "SIGKILL: keyview starts"))
        return;
    keyview->sendSignal(SIGKILL);
    if (!expectKilledBy(report, *keyview, SIGKILL, "SIGKILL"))
        return;
    expectTaken(report, FirstVt, "after SIGKILL, which nothing catches");
    report.expect(runToEnd({context.keyview, "--restore-vt", FirstVt}) == 0, "keyview --restore-vt exits with 0");
    expectGivenBack(report, FirstVt, K_UNICODE, "after keyview --restore-vt");
}
