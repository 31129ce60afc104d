/*
 * Creates the category on the first call; later calls return the same object.
 */
#include "vconsolelogging.h"

const VLoggingCategory &consoleCategory()
{
    static const VLoggingCategory category("vesk.nyx.input");
    return category;
}
