#include "hotplug_session.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>

#include "case_context.h"
#include "case_report.h"
#include "expected_lines.h"
#include "session.h"
#include "typist.h"

namespace {

constexpr std::string_view WaitingLine = "keyview: waiting for a keyboard to be plugged in\u2026";

using Clock = KeyviewProcess::Clock;

std::chrono::microseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

} // namespace

bool waitForCountLines(KeyviewProcess &keyview, size_t lines)
{
    return keyview.waitFor([&](const std::vector<JsonLine> &all) { return countLines(all, "deviceCount") >= lines; },
                           AnswerTimeout);
}

int64_t lastCount(const KeyviewProcess &keyview)
{
    // Searches from the newest line back. A count line whose count is no number gives -1 too, just
    // like no count line at all.
    for (auto line = keyview.lines().rbegin(); line != keyview.lines().rend(); ++line)
        if (line->isEvent("deviceCount"))
            return line->number("count").value_or(-1);
    return -1;
}

std::unique_ptr<KeyviewProcess> startWaitingKeyview(CaseContext &context, std::optional<unsigned> descriptorLimit)
{
    auto keyview =
        KeyviewProcess::start(context.keyview, pluginArguments({"hotplug"}), context.report, {}, descriptorLimit);
    if (!keyview)
        throw CaseCannotStart();
    const bool waiting = keyview->waitFor(
        [&](const std::vector<JsonLine> &) { return keyview->errorOutput().find(WaitingLine) != std::string::npos; },
        AnswerTimeout);
    if (!context.report.expect(waiting, "keyview says \"" + std::string(WaitingLine) +
                                            "\"; stderr: " + keyview->errorOutput()))
        throw CaseCannotStart();
    context.report.expect(keyview->running(), "keyview waits instead of ending");
    context.report.expect(countLines(keyview->lines(), "deviceCount") == 0, "no count line without a keyboard");
    return keyview;
}

PluggedKeyboard plugInAndType(CaseContext &context, KeyviewProcess &keyview, const std::string &name, char letter,
                              int count)
{
    CaseReport &report = context.report;
    PluggedKeyboard plugged;
    // Both totals must be taken before the device is created, or lines caused by the plug-in could
    // be counted as old ones.
    const size_t countsBefore = countLines(keyview.lines(), "deviceCount");
    const size_t inputBefore = keyview.inputLines().size();
    const Clock::time_point start = Clock::now();
    std::unique_ptr<UinputDevice> device = createDevice(context, DeviceDescription::keyboard(name));
    plugged.toNode = since(start);
    // The wait must come first, since lastCount only looks at lines already read. On failure the
    // local device is destroyed on return and the caller gets a null device with only toNode set.
    if (!report.expect(waitForCountLines(keyview, countsBefore + 1) && lastCount(keyview) == count,
                       name + " at " + device->node() + " is attached: the count becomes " + std::to_string(count) +
                           "; stderr: " + keyview.errorOutput()))
        return plugged;
    plugged.toAttached = since(start);

    Typist typist;
    const Stroke stroke = typist.type(std::string(1, letter)).front();
    device->key(stroke.keyRecords[0].first, stroke.keyRecords[0].second);
    // Each key record should bring two input lines, one for the modifiers and one for the key:
    // with inputBefore at 4, the press is answered at 6 lines and the release at 8. A timeout is
    // not checked here because the comparison below then fails.
    keyview.waitFor([&](const std::vector<JsonLine> &) { return keyview.inputLines().size() >= inputBefore + 2; },
                    AnswerTimeout);
    plugged.toFirstKey = since(start);
    device->key(stroke.keyRecords[1].first, stroke.keyRecords[1].second);
    keyview.waitFor([&](const std::vector<JsonLine> &) { return keyview.inputLines().size() >= inputBefore + 4; },
                    AnswerTimeout);
    // The keyboard passes to the caller only when the lines match; otherwise it goes away with
    // this function.
    if (expectLines(report, keyview.inputLines(inputBefore), stroke.expected, "typing on " + name))
        plugged.device = std::move(device);
    return plugged;
}

void unplugWithShiftHeld(CaseContext &context, KeyviewProcess &keyview, UinputDevice &keyboard, bool stopped,
                         int countAfter)
{
    CaseReport &report = context.report;
    const std::string node = keyboard.node();
    const std::string how = stopped ? " while keyview is stopped" : "";
    const size_t inputBefore = keyview.inputLines().size();
    const size_t countsBefore = countLines(keyview.lines(), "deviceCount");
    keyboard.key(KEY_LEFTSHIFT, 1);
    keyview.waitFor([&](const std::vector<JsonLine> &) { return keyview.inputLines().size() >= inputBefore + 2; },
                    AnswerTimeout);

    // The stop has to come before the destroy and the continue after it, or keyview could still
    // read the kernel's release.
    if (stopped)
        keyview.sendSignal(SIGSTOP);
    keyboard.destroy();
    if (stopped)
        keyview.sendSignal(SIGCONT);
    report.expect(waitForCountLines(keyview, countsBefore + 1) && lastCount(keyview) == countAfter,
                  node + " unplugged" + how + " is detached: the count becomes " + std::to_string(countAfter));
    // Gives surplus lines time to arrive, so that a second release would show up in the comparison
    // below.
    keyview.settle(SettleTime);

    using namespace ExpectedLine;
    // A modifiers line carries the state after the key change, a key line the state before it: the
    // press of Shift has None, its release has Shift.
    const std::vector<JsonLine> expected{
        modifiers(FrameworkModifier::Shift),
        key(KeyPress, KEY_LEFTSHIFT, FrameworkKey::Shift, FrameworkModifier::None, ""),
        modifiers(FrameworkModifier::None),
        key(KeyRelease, KEY_LEFTSHIFT, FrameworkKey::Shift, FrameworkModifier::Shift, ""),
    };
    expectLines(report, keyview.inputLines(inputBefore), expected, "Shift held at the unplug" + how);

    // Where the lines of this unplug begin, and where its count line is.
    const std::vector<JsonLine> &lines = keyview.lines();
    // Stops just behind the last input line that existed before the press; each key or modifiers
    // line adds 1 to seen, others add 0.
    auto from = lines.begin();
    for (size_t seen = 0; from != lines.end() && seen < inputBefore; ++from)
        seen += from->isEvent("key") || from->isEvent("modifiers");
    // Only count lines advance seen. With countsBefore at 2 this stops on the third count line, or
    // at the end if there is none.
    auto countAt = lines.begin();
    for (size_t seen = 0; countAt != lines.end(); ++countAt)
        if (countAt->isEvent("deviceCount") && ++seen == countsBefore + 1)
            break;
    // Searching from there keeps an equal release of an earlier unplug from matching. A missing
    // release gives lines.end(), which is never before countAt, so the check fails.
    const auto releaseAt = std::find(from, lines.end(), expected.back());
    report.expect(releaseAt < countAt, "the release of Shift comes before the count drops" + how);
    report.expect(!holdsNode(keyview, node), "keyview has let go of " + node);
}

bool holdsNode(const KeyviewProcess &keyview, const std::string &node)
{
    const std::vector<std::string> paths = keyview.openPaths();
    return std::any_of(paths.begin(), paths.end(), [&](const std::string &path) {
        // The second form matches a node with " (deleted)" behind it; the space keeps event3 from
        // matching event31.
        return path == node || path.rfind(node + " ", 0) == 0;
    });
}

std::string millisecondsText(std::chrono::microseconds time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", double(time.count()) / 1000.0);
    return text;
}
