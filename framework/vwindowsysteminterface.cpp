#include "vwindowsysteminterface.h"

#include "vframeworkqueue.h"

namespace {

inline void fill(VKeyEventRecord &record, VWindow *window, int type, int key, uint32_t modifiers,
                 uint32_t nativeScanCode, uint32_t nativeVirtualKey, uint32_t nativeModifiers, const VString &text,
                 bool autorepeat, uint16_t count, bool tryShortcut)
{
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
}

// When the queue has to post its flush call or grow first.
[[gnu::noinline]] bool appendWithNewSlot(VWindow *window, int type, int key, uint32_t modifiers,
                                         uint32_t nativeScanCode, uint32_t nativeVirtualKey, uint32_t nativeModifiers,
                                         const VString &text, bool autorepeat, uint16_t count, bool tryShortcut)
{
    fill(VFrameworkQueue::appendKeyEvent(), window, type, key, modifiers, nativeScanCode, nativeVirtualKey,
         nativeModifiers, text, autorepeat, count, tryShortcut);
    return true;
}

} // namespace

namespace VWindowSystemInterface {

// Flattened: the queue's slot is taken inline. Its rare ways are calls that
// end the function, so the common way keeps its arguments in place.
[[gnu::flatten]] bool handleExtendedKeyEvent(VWindow *window, int type, int key, uint32_t modifiers,
                                             uint32_t nativeScanCode, uint32_t nativeVirtualKey,
                                             uint32_t nativeModifiers, const VString &text, bool autorepeat,
                                             uint16_t count, bool tryShortcut)
{
    VKeyEventRecord *record = VFrameworkQueue::tryAppendKeyEvent();
    if (!record) [[unlikely]]
        return appendWithNewSlot(window, type, key, modifiers, nativeScanCode, nativeVirtualKey, nativeModifiers,
                                 text, autorepeat, count, tryShortcut);
    fill(*record, window, type, key, modifiers, nativeScanCode, nativeVirtualKey, nativeModifiers, text, autorepeat,
         count, tryShortcut);
    return true;
}

} // namespace VWindowSystemInterface
