// 50 plug and unplug cycles of a uinput keyboard while keyview watches with
// `hotplug`: each attached, typed on and detached; keyview's descriptors and
// memory after the last cycle are those after the first. Notes the time from
// creating the device to its first key delivered.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "at_keyboard.h"
#include "case_context.h"
#include "case_report.h"
#include "hotplug_session.h"
#include "process_status.h"
#include "session.h"

namespace {

constexpr int Cycles = 50;

// One snapshot of what keyview holds. An empty field is printed as "?" and fails its comparison at
// the end of the case.
struct Resources {
    std::optional<int> descriptors;
    std::optional<long> residentKb;
    std::optional<long> dataKb;
};

Resources resourcesOf(const KeyviewProcess &keyview)
{
    return {openDescriptorCount(keyview.pid()), statusKilobytes(keyview.pid(), "VmRSS"),
            statusKilobytes(keyview.pid(), "VmData")};
}

// Also takes the descriptor count, whose optional<int> converts to optional<long>.
std::string text(const std::optional<long> &value)
{
    return value ? std::to_string(*value) : std::string("?");
}

// Taken by value because it is sorted here. It must not be empty; with an even number of times the
// upper middle one is the median, so 50 times give index 25, the 26th smallest.
std::string summary(std::vector<std::chrono::microseconds> times)
{
    std::sort(times.begin(), times.end());
    return "median " + millisecondsText(times[times.size() / 2]) + ", min " + millisecondsText(times.front()) +
        ", max " + millisecondsText(times.back());
}

} // namespace

void runHotplugCyclesCase(CaseContext &context)
{
    CaseReport &report = context.report;
    // Declared before keyview, so it is destroyed after it on every way out, the early returns
    // included.
    const AtKeyboardAway away(report);
    auto keyview = startWaitingKeyview(context);

    Resources afterFirst;
    std::vector<std::chrono::microseconds> toNode, toAttached, toFirstKey;
    for (int cycle = 1; cycle <= Cycles; ++cycle) {
        // Runs through the alphabet and wraps: cycle 1 types a, cycle 26 z, cycle 27 a again and
        // cycle 50 x.
        const char letter = char('a' + (cycle - 1) % 26);
        PluggedKeyboard plugged = plugInAndType(context, *keyview, "vesk cycling keyboard", letter, 1);
        // Without a device there is nothing to measure or unplug, so the case ends here.
        if (!plugged.device) {
            report.fail("cycle " + std::to_string(cycle) + " did not attach and type");
            return;
        }
        toNode.push_back(plugged.toNode);
        toAttached.push_back(plugged.toAttached);
        toFirstKey.push_back(plugged.toFirstKey);
        // The node's name and the number of count lines are taken before the unplug: the name is
        // still needed once the device is destroyed, and a count line arriving quickly must be
        // seen as a new one.
        const std::string node = plugged.device->node();
        const size_t counts = countLines(keyview->lines(), "deviceCount");
        plugged.device->destroy();
        const bool detached = waitForCountLines(*keyview, counts + 1);
        // The count line alone is not enough: keyview must also have let go of the node, or a
        // descriptor could leak behind a correct count.
        if (!report.expect(detached && !holdsNode(*keyview, node), "cycle " + std::to_string(cycle) + ": " + node +
                                                                       " is detached and let go of"))
            return;
        // Taken after the detach, so that both snapshots see keyview with no uinput keyboard
        // attached. What the first attach allocates once and keeps is then part of the baseline
        // and not mistaken for growth.
        if (cycle == 1)
            afterFirst = resourcesOf(*keyview);
    }
    const Resources atEnd = resourcesOf(*keyview);
    // The node goes before the device dies: a handler detached first warns of nothing, one that
    // read the dead device first warns once, of the failed read.
    const std::string errors = keyview->errorOutput();
    const size_t warnings = occurrences(errors, "evdevkeyboard: ");
    report.note(std::to_string(warnings) + " warnings for " + std::to_string(Cycles) + " unplugs");
    report.expect(occurrences(errors, "evdevkeyboard: Failed to query led states") == 0,
                  "a keyboard gone is asked nothing of its LEDs; stderr: " + errors);
    report.expect(warnings <= size_t(Cycles), "at most one warning per unplug; stderr: " + errors);
    // The summaries are reached only when all cycles passed, so each list holds 50 times.
    report.note("creating a keyboard to its node being there: " + summary(toNode));
    report.note("creating a keyboard to its count line: " + summary(toAttached));
    report.note("creating a keyboard to its first key delivered: " + summary(toFirstKey));
    report.note("after cycle 1: " + text(afterFirst.descriptors) + " descriptors, VmRSS " +
                text(afterFirst.residentKb) + " kB, VmData " + text(afterFirst.dataKb) + " kB; after cycle " +
                std::to_string(Cycles) + ": " + text(atEnd.descriptors) + " descriptors, VmRSS " +
                text(atEnd.residentKb) + " kB, VmData " + text(atEnd.dataKb) + " kB");
    // The first snapshot is checked for a value because two empty optionals compare equal, which
    // would pass without anything measured.
    report.expect(afterFirst.descriptors && atEnd.descriptors == afterFirst.descriptors,
                  "keyview holds as many descriptors after the last cycle as after the first");
    // An exact match in kB, with no tolerance: shrinking fails as growing does.
    report.expect(afterFirst.dataKb && atEnd.dataKb == afterFirst.dataKb,
                  "keyview's data size (VmData) after the last cycle is the one after the first");
    report.expect(afterFirst.residentKb && atEnd.residentKb == afterFirst.residentKb,
                  "keyview's resident memory (VmRSS) after the last cycle is the one after the first");
    terminateCleanly(report, *keyview);
}
