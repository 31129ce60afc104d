/*
 * Makes the discoveries' shared logging category once, on first use.
 */
#include "vdiscoverylogging.h"

const VLoggingCategory &discoveryCategory()
{
    static const VLoggingCategory category("vesk.nyx.input");
    return category;
}
