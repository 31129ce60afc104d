#pragma once
// The framework's key-event sink.

#include <cstdint>

#include "vframeworkqueue.h"
#include "vstring.h"

class VWindow;

namespace VWindowSystemInterface {
// Queues a key event (see VFrameworkQueue); a null window means the focus window.
// Returns true: the event was taken. Inline: the caller's constants (no
// window, no native virtual key, one event) are stored as they are, and the
// queue's slot is taken without a call.
inline bool handleExtendedKeyEvent(VWindow *window, int type, int key, uint32_t modifiers, uint32_t nativeScanCode,
                                   uint32_t nativeVirtualKey, uint32_t nativeModifiers, const VString &text = VString(),
                                   bool autorepeat = false, uint16_t count = 1, bool tryShortcut = true)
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
    // Assigning a key text (none or one unit) reuses the slot's storage.
    record.text = text;
    return true;
}
} // namespace VWindowSystemInterface
