#pragma once
// The framework's key-event sink.

#include <cstdint>

#include "vstring.h"

class VWindow;

namespace VWindowSystemInterface {
// Queues a key event (see VFrameworkQueue); a null window means the focus window.
// Returns true: the event was taken.
bool handleExtendedKeyEvent(VWindow *window, int type, int key, uint32_t modifiers, uint32_t nativeScanCode,
                            uint32_t nativeVirtualKey, uint32_t nativeModifiers, const VString &text = VString(),
                            bool autorepeat = false, uint16_t count = 1, bool tryShortcut = true);
} // namespace VWindowSystemInterface
