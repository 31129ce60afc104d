// keyview watching with `hotplug` under a limit of 24 open descriptors while
// 40 keyboards are plugged in: as many are attached as descriptors allow, and
// each of the others is warned about with the system's reason. When the
// attached ones are unplugged, the others take the descriptors they leave
// and are attached, with no timer or polling to wake the plugin: only the
// unplugs do.

#include <linux/input.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "at_keyboard.h"
#include "case_context.h"
#include "case_report.h"
#include "device_description.h"
#include "hotplug_session.h"
#include "session.h"
#include "uinput_device.h"

namespace {

constexpr int Keyboards = 40;
constexpr unsigned DescriptorLimit = 24;
constexpr std::string_view Shortage = "Too many open files";

// The lines of text that hold what.
std::vector<std::string> linesWith(const std::string &text, std::string_view what)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Reads keyview's output until no count line has come for a while.
void settleCounts(KeyviewProcess &keyview)
{
    for (size_t counts = size_t(-1); counts != countLines(keyview.lines(), "deviceCount");) {
        counts = countLines(keyview.lines(), "deviceCount");
        keyview.settle(std::chrono::milliseconds(1000));
    }
}

}  // namespace

void runHotplugDescriptorsCase(CaseContext &context)
{
    CaseReport &report = context.report;
    const AtKeyboardAway away(report);
    auto keyview = startWaitingKeyview(context, DescriptorLimit);

    std::vector<std::unique_ptr<UinputDevice>> keyboards;
    for (int i = 0; i < Keyboards; ++i)
        keyboards.push_back(createDevice(context, DeviceDescription::keyboard("vesk keyboard " + std::to_string(i))));
    settleCounts(*keyview);

    std::vector<UinputDevice *> attached, waiting;
    for (const auto &keyboard : keyboards)
        (holdsNode(*keyview, keyboard->node()) ? attached : waiting).push_back(keyboard.get());
    const std::string errors = keyview->errorOutput();
    report.note(std::to_string(attached.size()) + " of " + std::to_string(Keyboards) + " keyboards attached with " +
                std::to_string(DescriptorLimit) + " descriptors; " +
                std::to_string(linesWith(errors, "cannot open device").size()) + " discovery warnings, " +
                std::to_string(occurrences(errors, Shortage)) + " warnings giving the reason");
    report.expect(!attached.empty() && !waiting.empty() && lastCount(*keyview) == int64_t(attached.size()),
                  "the limit lets some keyboards be attached and not all; stderr: " + errors);
    for (const UinputDevice *keyboard : waiting) {
        const std::vector<std::string> warnings = linesWith(errors, keyboard->node() + "\"");
        const std::vector<std::string> opener = linesWith(errors, keyboard->node() + "'");
        const bool told =
            std::any_of(warnings.begin(), warnings.end(),
                        [](const std::string &line) { return line.find(Shortage) != std::string::npos; }) ||
            std::any_of(opener.begin(), opener.end(),
                        [](const std::string &line) { return line.find(Shortage) != std::string::npos; });
        report.expect(told, keyboard->node() + " is warned about with the reason it was not attached");
    }
    for (const std::string &line : linesWith(errors, "Device discovery cannot open device"))
        report.expect(line.find(Shortage) != std::string::npos, "a discovery warning gives its reason: " + line);

    // Every attached keyboard unplugged: the waiting ones take their descriptors.
    const size_t freed = attached.size();
    for (UinputDevice *keyboard : attached)
        keyboard->destroy();
    settleCounts(*keyview);
    std::vector<UinputDevice *> attachedAfter;
    for (UinputDevice *keyboard : waiting)
        if (holdsNode(*keyview, keyboard->node()))
            attachedAfter.push_back(keyboard);
    const size_t expected = std::min(freed, waiting.size());
    report.note("after " + std::to_string(freed) + " were unplugged, " + std::to_string(attachedAfter.size()) +
                " of the other " + std::to_string(waiting.size()) + " are attached");
    report.expect(attachedAfter.size() == expected && lastCount(*keyview) == int64_t(expected),
                  "as many of the waiting keyboards are attached as were unplugged; stderr: " +
                      keyview->errorOutput().substr(errors.size()));
    if (!attachedAfter.empty()) {
        const size_t before = keyview->inputLines().size();
        attachedAfter.front()->tap(KEY_A);
        report.expect(
            keyview->waitFor([&](const std::vector<JsonLine> &) { return keyview->inputLines().size() >= before + 4; },
                             AnswerTimeout),
            "a keyboard attached after waiting types");
    }
    terminateCleanly(report, *keyview);
}
