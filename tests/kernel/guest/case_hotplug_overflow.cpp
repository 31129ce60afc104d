// The watch's event queue overflows while keyview is stopped: its inotify
// queue holds one event (fs.inotify.max_queued_events = 1 when keyview
// starts); meanwhile a mouse is plugged in, the attached keyboard unplugged
// and two keyboards plugged in, the first of them usually under the node of
// the one unplugged. Resumed, keyview rescans: the unplugged keyboard is
// detached, the two new ones are attached and type, the mouse is left alone.

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "at_keyboard.h"
#include "case_context.h"
#include "case_report.h"
#include "device_description.h"
#include "hotplug_session.h"
#include "session.h"
#include "typist.h"

namespace {

constexpr const char *QueueLimit = "/proc/sys/fs/inotify/max_queued_events";

std::string readLimit()
{
    std::ifstream file(QueueLimit);
    std::string value;
    file >> value;
    return value;
}

bool writeLimit(const std::string &value)
{
    std::ofstream file(QueueLimit);
    file << value << std::flush;
    return bool(file);
}

} // namespace

void runHotplugOverflowCase(CaseContext &context)
{
    CaseReport &report = context.report;
    const AtKeyboardAway away(report);
    auto gone = createDevice(context, DeviceDescription::keyboard("vesk keyboard unplugged unseen"));
    const std::string goneNode = gone->node();

    // An inotify instance takes the limit when it is made.
    const std::string limit = readLimit();
    if (!report.expect(!limit.empty() && writeLimit("1"), std::string("the limit in ") + QueueLimit + " is set to 1"))
        return;
    std::vector<std::string> arguments = pluginArguments({"hotplug"});
    arguments.push_back("--debug");  // the discovery's line about the rescan
    auto keyview = startKeyview(context, arguments, 1);
    report.expect(writeLimit(limit), "the limit is set back to " + limit);
    if (!keyview)
        return;

    keyview->sendSignal(SIGSTOP);
    auto mouse = createDevice(context, DeviceDescription::mouse("vesk mouse unseen"));
    gone->destroy();
    auto first = createDevice(context, DeviceDescription::keyboard("vesk keyboard plugged unseen"));
    auto second = createDevice(context, DeviceDescription::keyboard("vesk other keyboard plugged unseen"));
    report.note("unplugged " + goneNode + ", plugged in " + first->node() + " and " + second->node() +
                ", mouse at " + mouse->node());
    keyview->sendSignal(SIGCONT);

    const bool bothAttached = keyview->waitFor(
        [&](const std::vector<JsonLine> &) {
            return holdsNode(*keyview, first->node()) && holdsNode(*keyview, second->node());
        },
        AnswerTimeout);
    keyview->settle(SettleTime);
    report.expect(bothAttached, "after the rescan keyview holds " + first->node() + " and " + second->node() +
                                    "; stderr: " + keyview->errorOutput());
    report.expect(keyview->errorOutput().find("hotplug device discovery missed events, scanning again") !=
                      std::string::npos,
                  "the discovery saw the overflow and scanned again");
    report.expect(!holdsNode(*keyview, mouse->node()), "keyview leaves the mouse alone");
    if (first->node() != goneNode)
        report.expect(!holdsNode(*keyview, goneNode), "keyview has let go of " + goneNode);
    report.expect(lastCount(*keyview) == 2, "the last count line says 2 keyboards");

    Typist typist;
    playStrokes(context, *first, *keyview, typist.type("f"), keyview->inputLines().size(),
                "typing on " + first->node());
    playStrokes(context, *second, *keyview, typist.type("s"), keyview->inputLines().size(),
                "typing on " + second->node());
    terminateCleanly(report, *keyview);
}
