#pragma once
// VFrameworkQueue: what the plugin tells the framework, in call order.
//
// Key events, keyboard modifier changes, device counts and quit requests are
// appended here by the calls that make them and handed to the registered
// receivers at the end of the current dispatch (or by flush() in tests),
// never inside the caller's own call: a receiver may destroy the plugin that
// posted them. The event loop ends every dispatch with the queue's
// hand-over (VEventDispatcher::setHandOver), after its posted calls, and
// does not block while records wait; it knows nothing of what is queued.
//
// Storage: blocks of BlockSlots slots (VFrameworkRecord) that never move, so
// a batch handed over stays valid while its receiver appends. Once everything
// has been handed over and half the first block is used, the next record
// goes to the first slot again: steady typing stays in the first block and
// does not allocate.
// A key event told right after a keyboard modifiers change (the translator
// tells both for nearly every key event) joins that change's slot: one slot,
// two records. Appending is inline in the callers: a comparison with the end
// of the block, a few stores, no call.
//
// Delivery: a receiver that takes batches (VFrameworkReceiver::Delivery) and
// is the only one registered is handed every run of waiting slots in one
// records() call. Otherwise each record goes to every receiver, in
// registration order, before the next record; a batch receiver among others
// is handed each record as a batch of its own.

#include <cstddef>
#include <cstdint>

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

// One slot of the queue: one record, or a keyboard modifiers change and the
// key event told right after it.
struct VFrameworkRecord {
    enum Kind : uint8_t { Key, Modifiers, DeviceCount, Quit };
    Kind kind = Key;
    // Key: the keyboard modifiers were set to keyboardModifiers just before
    // the event; that change is a record of its own, told first.
    bool modifiersFirst = false;
    uint32_t keyboardModifiers = 0;  // Modifiers, and Key with modifiersFirst
    int deviceType = 0;              // DeviceCount
    int deviceCount = 0;             // DeviceCount
    VKeyEventRecord key;             // Key
};

namespace VFrameworkQueue {
class Handover;
}

// Records handed over together, in call order: slots of the queue, valid
// during the records() call that is given them.
class VFrameworkBatch {
public:
    VFrameworkBatch(const VFrameworkRecord *begin, const VFrameworkRecord *end) : m_begin(begin), m_end(end) {}
    VFrameworkBatch(const VFrameworkBatch &) = delete;
    VFrameworkBatch &operator=(const VFrameworkBatch &) = delete;

    const VFrameworkRecord *begin() const { return m_begin; }
    const VFrameworkRecord *end() const { return m_end; }
    size_t size() const { return size_t(m_end - m_begin); }
    // The receiver was removed (or destroyed) while it was handed this
    // batch: it must not be told the rest.
    bool receiverRemoved() const { return m_receiverRemoved; }

private:
    friend class VFrameworkQueue::Handover;
    const VFrameworkRecord *m_begin;
    const VFrameworkRecord *m_end;
    bool m_receiverRemoved = false;
    // While the queue hands it over: to whom, and the hand-over it is nested in.
    class VFrameworkReceiver *m_receiver = nullptr;
    VFrameworkBatch *m_outer = nullptr;
};

class VFrameworkReceiver {
public:
    // Batches: records() takes every run of waiting records in one call when
    // this receiver is the only one, and each record alone otherwise; the
    // calls below are not made by the queue itself.
    enum class Delivery : uint8_t { OneByOne, Batches };

    virtual ~VFrameworkReceiver() = default;
    // The records of a batch, for receivers that take batches. This one
    // tells each record to the calls below, in order (a key event's slot
    // with modifiersFirst: the modifiers, then the event), until the
    // receiver is removed.
    virtual void records(const VFrameworkBatch &batch);
    virtual void keyEvent(const VKeyEventRecord &) {}
    virtual void keyboardModifiersChanged(uint32_t) {}
    virtual void deviceCountChanged(int /*type*/, int /*count*/) {}
    virtual void quitRequested() {}

    Delivery delivery() const { return m_delivery; }

protected:
    explicit VFrameworkReceiver(Delivery delivery = Delivery::OneByOne) : m_delivery(delivery) {}

private:
    Delivery m_delivery;
};

namespace VFrameworkQueue {
void addReceiver(VFrameworkReceiver *receiver);
// Safe during a flush: the receiver is told nothing more, not even the rest
// of the record being handed over (a batch says so: receiverRemoved()).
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

// Slots per block of storage: a batch is handed over in runs that end at a
// block's end, so one of more than half a block may take two calls.
constexpr size_t BlockSlots = 128;

// Where the framework's entry points append: read and advanced inline.
struct Producer {
    VFrameworkRecord *next = nullptr;  // the slot the next record takes
    VFrameworkRecord *end = nullptr;   // of its block: next there takes the slow way
    // The slot of the last record when it is a modifiers change that has not
    // been handed over: a key event told next joins it.
    VFrameworkRecord *joinable = nullptr;
};
// The queue's producer, in the library; a pointer that never changes, so
// the same one is read wherever the inline code runs.
extern Producer *const producer;

// At a block's end: takes a slot in the next block (made on first use).
VFrameworkRecord *takeSlotInNextBlock();

inline VFrameworkRecord &takeSlot()
{
    Producer &p = *producer;
    VFrameworkRecord *slot = p.next;
    if (slot == p.end) [[unlikely]]
        slot = takeSlotInNextBlock();
    else
        p.next = slot + 1;
    p.joinable = nullptr;
    return *slot;
}

// Called by the framework's own entry points. appendKeyEvent() gives a slot
// that still holds an earlier event: the caller sets every field (assigning
// the text reuses its storage).
inline VKeyEventRecord &appendKeyEvent()
{
    Producer &p = *producer;
    if (VFrameworkRecord *joined = p.joinable) {
        p.joinable = nullptr;
        joined->kind = VFrameworkRecord::Key;
        joined->modifiersFirst = true;
        return joined->key;
    }
    VFrameworkRecord &slot = takeSlot();
    slot.kind = VFrameworkRecord::Key;
    slot.modifiersFirst = false;
    return slot.key;
}

inline void appendKeyboardModifiers(uint32_t modifiers)
{
    VFrameworkRecord &slot = takeSlot();
    slot.kind = VFrameworkRecord::Modifiers;
    slot.keyboardModifiers = modifiers;
    producer->joinable = &slot;
}

void appendDeviceCount(int type, int count);
void appendQuit();

// Hands everything queued to the receivers, records queued meanwhile included
// (what the event loop's hand-over runs; tests call it directly).
void flush();
// The same; false when nothing was waiting.
bool flushWaiting();
// Number of records waiting (a joined slot counts two).
size_t pending();
// Drops everything waiting (tests).
void discard();
} // namespace VFrameworkQueue
