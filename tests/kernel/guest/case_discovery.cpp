// Discovery without device paths: keyview attaches the machine's own AT
// keyboard and a uinput keyboard, and leaves a uinput mouse alone.

#include <algorithm>

#include "case_context.h"
#include "case_report.h"
#include "expected_lines.h"
#include "session.h"
#include "sysfs_nodes.h"
#include "uinput_device.h"

namespace {
constexpr const char *AtKeyboardName = "AT Translated Set 2 keyboard";
}

void runDiscoveryCase(CaseContext &context)
{
    CaseReport &report = context.report;
    // Both devices exist before keyview starts, so it has to find them by its search at startup
    // and not by watching for new ones.
    auto keyboard = createDevice(context, DeviceDescription::keyboard("vesk discovery keyboard"));
    auto mouse = createDevice(context, DeviceDescription::mouse("vesk discovery mouse"));
    for (const auto &info : listEventNodes())
        report.note(info.node + " \"" + info.name + "\"");
    std::string atKeyboard = eventNodeNamed(AtKeyboardName);
    if (!report.expect(!atKeyboard.empty(), std::string("the machine has its \"") + AtKeyboardName + "\""))
        return;

    auto keyview = startKeyview(context, {}, 2);
    if (!keyview)
        return;
    // Gives a mouse attached by mistake time to show up in the counts and open paths collected
    // below.
    keyview->settle(SettleTime);

    std::vector<JsonLine> counts;
    for (const auto &line : keyview->lines())
        if (line.isEvent("deviceCount"))
            counts.push_back(line);
    // Each attached keyboard adds one line with the new total, so 1 and then 2 is the whole list;
    // a third line would mean that something else was attached.
    expectLines(report, counts, {ExpectedLine::deviceCount(1), ExpectedLine::deviceCount(2)}, "keyboard counts");

    std::vector<std::string> held;
    // A prefix test: searching back from position 0 can match only at the start. Files keyview
    // holds open elsewhere are left out of the comparison.
    for (const auto &path : keyview->openPaths())
        if (path.rfind("/dev/input/", 0) == 0)
            held.push_back(path);
    // Both lists are sorted because the order in which the nodes were opened does not matter.
    // Comparing whole lists catches a missing node as well as an extra one.
    std::sort(held.begin(), held.end());
    std::vector<std::string> keyboards{atKeyboard, keyboard->node()};
    std::sort(keyboards.begin(), keyboards.end());
    std::string heldText;
    for (const auto &path : held)
        heldText += " " + path;
    report.expect(held == keyboards, "keyview holds open exactly the AT keyboard " + atKeyboard +
                                         " and the uinput keyboard " + keyboard->node() + " (not the mouse " +
                                         mouse->node() + "); it holds:" + heldText);

    Typist typist;
    playStrokes(context, *keyboard, *keyview, typist.type("q"), keyview->inputLines().size(),
                "typing on the discovered keyboard");
    terminateCleanly(report, *keyview);
}
