#include "vinputlogging.h"

// Function-local statics: a category exists from its first use on, whatever
// the order in which the program's static objects are set up.

const VLoggingCategory &inputCategory()
{
    static const VLoggingCategory category("vesk.nyx.input");
    return category;
}

const VLoggingCategory &keymapCategory()
{
    static const VLoggingCategory category("vesk.nyx.input.keymap");
    return category;
}
