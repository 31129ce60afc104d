#include "vwindowsysteminterface.h"

#include "vframeworkqueue.h"

namespace VWindowSystemInterface {

// Flattened: the queue's slot is taken inline, its rare ways stay calls.
[[gnu::flatten]] bool handleExtendedKeyEvent(VWindow *window, int type, int key, uint32_t modifiers, uint32_t nativeScanCode,
                            uint32_t nativeVirtualKey, uint32_t nativeModifiers, const VString &text,
                            bool autorepeat, uint16_t count, bool tryShortcut)
{
    VKeyEventRecord &record = VFrameworkQueue::appendKeyEvent();
    record.window = window;
    record.type = type;
    record.key = key;
    record.modifiers = modifiers;
    record.nativeScanCode = nativeScanCode;
    record.nativeVirtualKey = nativeVirtualKey;
    record.nativeModifiers = nativeModifiers;
    record.autorepeat = autorepeat;
    record.count = count;
    record.tryShortcut = tryShortcut;
    // Last, so that nothing else waits on the rare copy that calls out.
    record.text = text;
    return true;
}

} // namespace VWindowSystemInterface
