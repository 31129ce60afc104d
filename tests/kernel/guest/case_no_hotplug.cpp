// The default without `hotplug`: keyview attaches the keyboards there at
// start, and a uinput keyboard created afterwards is not attached.

#include "case_context.h"
#include "case_report.h"
#include "device_description.h"
#include "hotplug_session.h"
#include "session.h"

void runNoHotplugCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto present = createDevice(context, DeviceDescription::keyboard("vesk keyboard at start"));
    // The machine's own AT keyboard and this one.
    auto keyview = startKeyview(context, {}, 2);
    if (!keyview)
        return;
    const size_t counts = countLines(keyview->lines(), "deviceCount");

    auto later = createDevice(context, DeviceDescription::keyboard("vesk keyboard plugged in later"));
    keyview->settle(SettleTime);
    report.expect(countLines(keyview->lines(), "deviceCount") == counts, "no count line for the later keyboard");
    report.expect(!holdsNode(*keyview, later->node()), "keyview does not open " + later->node());
    report.expect(holdsNode(*keyview, present->node()), "keyview holds " + present->node());
    terminateCleanly(report, *keyview);
}
