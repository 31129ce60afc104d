#include "vkeyboardmanageroptions.h"

#include "vkeyboardparameters.h"

VKeyboardManagerOptions parseKeyboardManagerOptions(const VString &specification)
{
    using VKeyboardParameters::Id;

    VKeyboardManagerOptions options;
    for (const VString &element : specification.split(u':')) {
        const VKeyboardParameters::Element *row = VKeyboardParameters::elementOf(element);
        if (!row)
            continue;
        switch (row->id) {
        case Id::Hotplug: options.hotplug = true; break;
        case Id::Vt: options.vt = VString(); break;
        case Id::VtPath: options.vt = element.mid(row->name.size()); break;
        default: break;  // the handlers'
        }
    }
    return options;
}
