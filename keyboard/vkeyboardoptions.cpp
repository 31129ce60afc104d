/*
 * Splits a parameter string at ':' and looks each element up in the shared table, whose row
 * decides which option the element sets.
 */
#include "vkeyboardoptions.h"

#include "vkeyboardparameters.h"

VKeyboardOptions parseKeyboardOptions(const VString &specification, const VString &defaultKeymapFile)
{
    using VKeyboardParameters::Id;

    VKeyboardOptions options;
    options.keymapFile = defaultKeymapFile;
    for (const VString &element : specification.split(u':')) {
        const VKeyboardParameters::Element *row = VKeyboardParameters::elementOf(element);
        if (!row)
            continue;
        // "repeat-delay=250" leaves "250"; a flag matches only whole, so leaves nothing.
        const VString value = element.mid(row->name.size());
        switch (row->id) {
        case Id::Keymap: options.keymapFile = value; break;
        case Id::DisableZap: options.disableZap = true; break;
        case Id::EnableCompose: options.enableCompose = true; break;
        // Zero or less, here or in the rate, makes openKeyboard skip setting both.
        case Id::RepeatDelay: options.repeatDelay = value.toInt(); break;
        case Id::RepeatRate: options.repeatRate = value.toInt(); break;
        case Id::Grab: options.grab = value.toInt(); break;
        case Id::NumLock:
            // Any other word clears an earlier choice: "numlock=on:numlock=x" ends with none.
            options.numLock = value == "on"    ? std::optional(true)
                            : value == "off" ? std::optional(false)
                                             : std::nullopt;
            break;
        default: break;  // the manager's
        }
    }
    return options;
}
