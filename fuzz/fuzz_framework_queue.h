#pragma once
// consumeQueue(): a quit the code under test asked for is taken by exec(),
// which returns at once then, so that it does not carry over; what was queued
// for the framework goes to the receivers.

#include "vcoreapplication.h"
#include "vframeworkqueue.h"

inline void consumeQueue()
{
    if (VCoreApplication::quitPending())
        VCoreApplication::exec();
    VFrameworkQueue::flush();
}
