/*
 * Takes a case from a virtual keyboard to a verdict: it makes the device, starts keyview on its
 * node, plays strokes and compares the JSON lines that come back. startOnKeyboard chains
 * openKeyboard and startKeyviewOn, which goes through startKeyview. A missing device or node is
 * thrown as CaseCannotStart, while startKeyview and startKeyviewOn answer null or false and leave
 * the decision to their caller. Failures go into the case's report, and the waits for an answer
 * are bounded by AnswerTimeout.
 */
#include "session.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <utility>

#include "case_context.h"
#include "case_report.h"
#include "uinput_device.h"

std::vector<std::string> pluginArguments(const std::vector<std::string> &parameters)
{
    // {"/dev/input/event3", "x"} gives "evdevkeyboard:/dev/input/event3:x"; with no parameters the
    // plugin name stands alone, without a colon.
    std::string request = "evdevkeyboard";
    for (const auto &parameter : parameters)
        request += ":" + parameter;
    return {"-plugin", request};
}

std::unique_ptr<KeyviewProcess> startKeyview(CaseContext &context, const std::vector<std::string> &arguments,
                                             int keyboards)
{
    auto keyview = KeyviewProcess::start(context.keyview, arguments, context.report);
    if (!keyview)
        return nullptr;
    // If the count does not arrive, the process object is destroyed on return, so the caller gets
    // either an attached keyview or null.
    if (!context.report.expect(keyview->waitForDeviceCount(keyboards, AnswerTimeout),
                               "keyview reports " + std::to_string(keyboards) + " keyboard(s); stderr: " +
                                   keyview->errorOutput()))
        return nullptr;
    return keyview;
}

std::unique_ptr<UinputDevice> createDevice(CaseContext &context, const DeviceDescription &description)
{
    auto device = UinputDevice::create(description, context.report);
    // UinputDevice::create has already reported the reason, so the exception carries none.
    if (!device)
        throw CaseCannotStart();
    return device;
}

KeyboardSession openKeyboard(CaseContext &context, const DeviceDescription &description)
{
    auto keyboard = createDevice(context, description);
    EventNode node(keyboard->node(), context.report);
    // Throwing here also destroys the local keyboard, which removes the virtual device again.
    if (!node.valid())
        throw CaseCannotStart();
    return KeyboardSession{std::move(keyboard), std::move(node), nullptr};
}

KeyboardSession startOnKeyboard(CaseContext &context, const DeviceDescription &description,
                                const std::vector<std::string> &options)
{
    KeyboardSession session = openKeyboard(context, description);
    // On a throw the session's members go in reverse order: keyview first, then the node, and the
    // keyboard last.
    if (!startKeyviewOn(context, session, options))
        throw CaseCannotStart();
    return session;
}

bool startKeyviewOn(CaseContext &context, KeyboardSession &session, const std::vector<std::string> &options)
{
    // The old keyview has to go first. The assignment below would destroy it only after
    // startKeyview had returned, leaving two of them on one node in the meantime.
    session.keyview.reset();
    std::vector<std::string> parameters{session.keyboard->node()};
    parameters.insert(parameters.end(), options.begin(), options.end());
    // One keyboard is expected, since the session's node is the only one passed.
    session.keyview = startKeyview(context, pluginArguments(parameters), 1);
    return session.keyview != nullptr;
}

void playStrokes(CaseContext &context, UinputDevice &device, KeyviewProcess &keyview,
                 const std::vector<Stroke> &strokes, size_t firstLine, std::string_view what)
{
    std::vector<JsonLine> expected;
    for (const Stroke &stroke : strokes) {
        for (auto [code, value] : stroke.keyRecords)
            device.key(code, value);
        expected.insert(expected.end(), stroke.expected.begin(), stroke.expected.end());
        // The wait is for the running total since firstLine: strokes of 4 and 2 lines wait for 4
        // lines, then for 6. Testing with >= lets surplus lines through here, so that the
        // comparison at the end can report them.
        bool answered = keyview.waitFor(
            [&](const std::vector<JsonLine> &) { return keyview.inputLines(firstLine).size() >= expected.size(); },
            AnswerTimeout);
        // The strokes after this one are not sent. Expected holds only the lines up to here, so
        // the comparison names the first line that is missing or wrong.
        if (!answered)
            break;
    }
    // Without this pause a surplus line printed after the last stroke would go unseen.
    keyview.settle(SettleTime);
    expectLines(context.report, keyview.inputLines(firstLine), expected, what);
}

namespace {

// The numbers count from 0, as in the messages of compareLines, so a reported line can be found in
// the list.
void listLines(CaseReport &report, const std::vector<JsonLine> &lines, std::string_view what)
{
    report.note(std::string(what) + ": all " + std::to_string(lines.size()) + " lines:");
    for (size_t i = 0; i < lines.size(); ++i)
        report.note("  " + std::to_string(i) + " " + lines[i].toString());
}

// Compares the common part first, so a difference in length is reported only when the lines before
// it agree. With 5 actual and 3 expected lines that agree on the first 3, it reports 2 surplus
// lines and shows actual[3].
bool compareLines(CaseReport &report, const std::vector<JsonLine> &actual, const std::vector<JsonLine> &expected,
                  std::string_view what)
{
    size_t common = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < common; ++i) {
        if (!(actual[i] == expected[i])) {
            report.fail(std::string(what) + ": line " + std::to_string(i) + " is " + actual[i].toString() +
                        ", expected " + expected[i].toString());
            return false;
        }
    }
    if (actual.size() > expected.size()) {
        report.fail(std::string(what) + ": " + std::to_string(actual.size() - expected.size()) +
                    " surplus line(s), the first " + actual[expected.size()].toString());
        return false;
    }
    if (actual.size() < expected.size()) {
        report.fail(std::string(what) + ": " + std::to_string(expected.size() - actual.size()) +
                    " line(s) missing, the first " + expected[actual.size()].toString());
        return false;
    }
    return true;
}

} // namespace

bool expectLines(CaseReport &report, const std::vector<JsonLine> &actual, const std::vector<JsonLine> &expected,
                 std::string_view what)
{
    if (compareLines(report, actual, expected, what))
        return true;
    // The full list is added only after a difference, which keeps a passing comparison short.
    listLines(report, actual, what);
    return false;
}

bool expectCleanExit(CaseReport &report, KeyviewProcess &keyview, std::string_view how)
{
    // Holds the raw wait status, which needs the W macros to decode; it is empty if keyview is
    // still running at the timeout.
    auto status = keyview.waitExit(AnswerTimeout);
    if (!report.expect(status.has_value(), "keyview ends after " + std::string(how)))
        return false;
    // Tested before the exit code, because WEXITSTATUS means something only for a process that
    // exited.
    if (WIFSIGNALED(*status))
        return report.expect(false, "keyview ends after " + std::string(how) + " by itself, not killed by signal " +
                                        std::to_string(WTERMSIG(*status)) + "; stderr: " + keyview.errorOutput());
    return report.expect(WIFEXITED(*status) && WEXITSTATUS(*status) == 0,
                         "keyview exits with status 0 after " + std::string(how) + ", got " +
                             std::to_string(WEXITSTATUS(*status)) + "; stderr: " + keyview.errorOutput());
}

bool terminateCleanly(CaseReport &report, KeyviewProcess &keyview)
{
    // Before its handler is in place SIGTERM would kill keyview outright.
    auto deadline = KeyviewProcess::Clock::now() + AnswerTimeout;
    // Ends when keyview is gone, its handler is in place or time is up. The signal is sent in each
    // case, so a keyview that never installs a handler shows up below as killed by SIGTERM.
    while (keyview.running() && !keyview.catchesSignal(SIGTERM) && KeyviewProcess::Clock::now() < deadline)
        keyview.settle(std::chrono::milliseconds(5));
    keyview.sendSignal(SIGTERM);
    return expectCleanExit(report, keyview, "SIGTERM");
}

size_t countLines(const std::vector<JsonLine> &lines, std::string_view event)
{
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const JsonLine &line) { return line.isEvent(event); }));
}

size_t occurrences(const std::string &text, std::string_view what)
{
    size_t count = 0;
    // The search goes on behind each match, so overlaps do not count: "aa" occurs once in "aaa".
    // The searched text must not be empty, or the position would never advance.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}
