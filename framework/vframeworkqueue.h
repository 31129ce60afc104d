#pragma once
// VFrameworkQueue: what the plugin tells the framework, in call order.
//
// Key events, keyboard modifier changes, device counts and quit requests are
// appended here by the calls that make them and handed to the registered
// receivers after the current dispatch (or by flush() in tests), never inside
// the caller's own call: a receiver may destroy the plugin that posted them.
// The first record of a batch posts one call to the event loop that flushes
// the queue; the loop itself knows nothing of what is queued. The queue reuses
// its storage, so steady typing does not allocate.

#include <cstdint>
#include <vector>

#include "vstring.h"

class VWindow;

struct VKeyEventRecord {
    VWindow *window = nullptr;
    int type = 0;  // VEventType::KeyPress (6) or KeyRelease (7)
    int key = 0;
    uint32_t modifiers = 0;
    uint32_t nativeScanCode = 0;
    uint32_t nativeVirtualKey = 0;
    uint32_t nativeModifiers = 0;
    VString text;
    bool autorepeat = false;
    uint16_t count = 1;
    bool tryShortcut = false;
};

class VFrameworkReceiver {
public:
    virtual ~VFrameworkReceiver() = default;
    virtual void keyEvent(const VKeyEventRecord &) {}
    virtual void keyboardModifiersChanged(uint32_t) {}
    virtual void deviceCountChanged(int /*type*/, int /*count*/) {}
    virtual void quitRequested() {}
};

namespace VFrameworkQueue {
void addReceiver(VFrameworkReceiver *receiver);
// Safe during a flush: the receiver is told nothing more, not even the rest
// of the record being handed over.
void removeReceiver(VFrameworkReceiver *receiver);

// Keeps a receiver registered for the lifetime of this object: added when it
// is made, removed when it is destroyed. Made after its receiver (or as its
// last member), it goes first, so a destroyed receiver is never called; an
// owner that keeps it longer than the receiver must end it first. Null
// registers nothing, for receivers that are optional.
class Registration {
public:
    explicit Registration(VFrameworkReceiver *receiver) : m_receiver(receiver)
    {
        if (m_receiver)
            addReceiver(m_receiver);
    }
    ~Registration()
    {
        if (m_receiver)
            removeReceiver(m_receiver);
    }
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

private:
    VFrameworkReceiver *const m_receiver;
};

// Called by the framework's own entry points. appendKeyEvent() gives a slot
// that still holds an earlier event: the caller sets every field (assigning
// the text reuses its storage).
VKeyEventRecord &appendKeyEvent();
// The same without the slow way: null when the queue must first post its
// flush call or grow (appendKeyEvent() does both).
VKeyEventRecord *tryAppendKeyEvent();
void appendKeyboardModifiers(uint32_t modifiers);
void appendDeviceCount(int type, int count);
void appendQuit();

// Hands everything queued to the receivers, records queued meanwhile included
// (what the posted call runs; tests call it directly).
void flush();
// Number of records waiting.
size_t pending();
// Drops everything waiting (tests).
void discard();
} // namespace VFrameworkQueue
