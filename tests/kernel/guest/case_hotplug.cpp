// Keyboards plugged in and out while keyview watches with `hotplug`, on a
// machine whose own keyboard is unbound: keyview starts with none and waits;
// a uinput keyboard is attached and types; unplugged with Shift held, the
// release comes before the count drops; plugged in again, it is attached
// again; a mouse is left alone beside a second keyboard; unplugged while
// keyview is stopped (the kernel's release is lost), the release still comes.

#include "at_keyboard.h"
#include "case_context.h"
#include "case_report.h"
#include "device_description.h"
#include "hotplug_session.h"
#include "session.h"

void runHotplugCase(CaseContext &context)
{
    CaseReport &report = context.report;
    const AtKeyboardAway away(report);
    auto keyview = startWaitingKeyview(context);

    PluggedKeyboard first = plugInAndType(context, *keyview, "vesk hotplug keyboard", 'q', 1);
    if (!first.device)
        return;
    report.note("plugged in: from creating the device, its node after " + millisecondsText(first.toNode) +
                ", attached after " + millisecondsText(first.toAttached) + ", first key after " +
                millisecondsText(first.toFirstKey));
    const std::string firstNode = first.device->node();
    unplugWithShiftHeld(context, *keyview, *first.device, false, 0);

    PluggedKeyboard again = plugInAndType(context, *keyview, "vesk hotplug keyboard", 'b', 1);
    if (!again.device)
        return;
    report.note("plugged in again at " + again.device->node() + " (first at " + firstNode + ")");

    auto mouse = createDevice(context, DeviceDescription::mouse("vesk hotplug mouse"));
    PluggedKeyboard second = plugInAndType(context, *keyview, "vesk second keyboard", 'c', 2);
    if (!second.device)
        return;
    report.expect(!holdsNode(*keyview, mouse->node()), "keyview leaves the mouse " + mouse->node() + " alone");

    unplugWithShiftHeld(context, *keyview, *second.device, true, 1);
    terminateCleanly(report, *keyview);
}
