#include "vframeworkqueue.h"

#include <memory>
#include <vector>

#include "veventdispatcher.h"

namespace {

// ModifiersThenKey: a modifier change and the key event told right after it,
// in one slot (the translator tells both for nearly every key event); it is
// handed over as the two records it stands for.
enum class RecordKind { Key, Modifiers, ModifiersThenKey, DeviceCount, Quit };

struct Record {
    RecordKind kind = RecordKind::Key;
    VKeyEventRecord key;
    uint32_t modifiers = 0;
    int type = 0;
    int count = 0;
};

struct Queue {
    // Slots [0, used) are filled; [delivered, used) still wait. Slots are
    // reused once everything has been handed over, so steady typing touches
    // no allocator. Each record lives in a slot of its own, so a reference
    // to it stays valid while a receiver appends during delivery.
    std::vector<std::unique_ptr<Record>> records;
    size_t used = 0;
    size_t delivered = 0;
    int flushDepth = 0;
    // A flush call is posted to the event loop and has not started yet.
    bool flushPosted = false;
    // The index at which nextSlot() takes its slow path: used itself while no
    // flush call is pending (the next record posts one), else the number of
    // slots (the next record needs a new one). One comparison per record.
    size_t slowAt = 0;
    // Removal during a flush leaves a null, swept when the flush ends.
    std::vector<VFrameworkReceiver *> receivers;
};

// Constant-initialised and never destroyed: plugins may still report while
// the process exits, and a key event should not pay for a guard check.
union QueueStorage {
    Queue queue;
    constexpr QueueStorage() : queue() {}
    ~QueueStorage() {}
};
constinit QueueStorage storage;

inline Queue &queue()
{
    return storage.queue;
}

// Where the next record goes slow: at once while no flush call is pending.
inline void resetSlowPath(Queue &q)
{
    q.slowAt = q.flushPosted ? q.records.size() : q.used;
}

// Once per batch, the first record that finds no flush call pending posts
// one, so that the records are handed over once the current dispatch has
// called its notifiers; the call captures nothing, so posting it does not
// allocate. While the queue grows to its steady size, a slot is added.
[[gnu::noinline, gnu::cold]] void prepareSlot()
{
    Queue &q = queue();
    if (!q.flushPosted) {
        q.flushPosted = true;
        VEventDispatcher::instance()->post([] {
            Queue &waiting = queue();
            waiting.flushPosted = false;
            resetSlowPath(waiting);
            VFrameworkQueue::flush();
        });
    }
    if (q.used == q.records.size())
        q.records.push_back(std::make_unique<Record>());
    q.slowAt = q.records.size();
}

inline Record &nextSlot()
{
    Queue &q = queue();
    if (q.used == q.slowAt) [[unlikely]]
        prepareSlot();
    return *q.records[q.used++];
}

// Hands one record (a ModifiersThenKey record's modifiers alone) to every receiver.
inline void deliver(Queue &q, RecordKind kind, const Record &record)
{
    // Receivers added while this record is delivered see the next one.
    const size_t count = q.receivers.size();
    for (size_t i = 0; i < count; ++i) {
        VFrameworkReceiver *receiver = q.receivers[i];
        if (!receiver)
            continue;
        if (kind == RecordKind::Key) [[likely]] {
            receiver->keyEvent(record.key);
            continue;
        }
        switch (kind) {
        case RecordKind::Modifiers:
        case RecordKind::ModifiersThenKey:
            receiver->keyboardModifiersChanged(record.modifiers);
            break;
        case RecordKind::DeviceCount:
            receiver->deviceCountChanged(record.type, record.count);
            break;
        case RecordKind::Quit:
            receiver->quitRequested();
            break;
        case RecordKind::Key:
            break;
        }
    }
}

} // namespace

namespace VFrameworkQueue {

void addReceiver(VFrameworkReceiver *receiver)
{
    queue().receivers.push_back(receiver);
}

void removeReceiver(VFrameworkReceiver *receiver)
{
    Queue &q = queue();
    for (VFrameworkReceiver *&entry : q.receivers)
        if (entry == receiver)
            entry = nullptr;
    if (q.flushDepth == 0)
        std::erase(q.receivers, nullptr);
}

VKeyEventRecord *tryAppendKeyEvent()
{
    // Right after a modifier change that still waits, the event joins its slot.
    Queue &q = queue();
    if (q.used > q.delivered) {
        Record &last = *q.records[q.used - 1];
        if (last.kind == RecordKind::Modifiers) {
            last.kind = RecordKind::ModifiersThenKey;
            return &last.key;
        }
    }
    if (q.used == q.slowAt) [[unlikely]]
        return nullptr;
    Record &record = *q.records[q.used++];
    record.kind = RecordKind::Key;
    return &record.key;
}

VKeyEventRecord &appendKeyEvent()
{
    if (VKeyEventRecord *record = tryAppendKeyEvent())
        return *record;
    prepareSlot();
    return *tryAppendKeyEvent();
}

void appendKeyboardModifiers(uint32_t modifiers)
{
    Record &record = nextSlot();
    record.kind = RecordKind::Modifiers;
    record.modifiers = modifiers;
}

void appendDeviceCount(int type, int count)
{
    Record &record = nextSlot();
    record.kind = RecordKind::DeviceCount;
    record.type = type;
    record.count = count;
}

void appendQuit()
{
    nextSlot().kind = RecordKind::Quit;
}

void flush()
{
    Queue &q = queue();
    // A nested flush (a receiver running the event loop) continues the same
    // walk; only the outermost one recycles the slots.
    ++q.flushDepth;
    while (q.delivered < q.used) {
        const size_t at = q.delivered;
        Record &record = *q.records[at];
        if (record.kind == RecordKind::ModifiersThenKey) {
            // The modifiers go first; the slot then waits as a key record, so
            // a flush nested in this delivery hands the key event over next.
            record.kind = RecordKind::Key;
            deliver(q, RecordKind::ModifiersThenKey, record);
            if (q.delivered != at)
                continue;
        }
        q.delivered = at + 1;
        deliver(q, record.kind, record);
    }
    if (--q.flushDepth == 0) {
        q.used = 0;
        q.delivered = 0;
        resetSlowPath(q);
        std::erase(q.receivers, nullptr);
    }
}

size_t pending()
{
    const Queue &q = queue();
    size_t count = 0;
    for (size_t i = q.delivered; i < q.used; ++i)
        count += q.records[i]->kind == RecordKind::ModifiersThenKey ? 2 : 1;
    return count;
}

void discard()
{
    Queue &q = queue();
    q.delivered = q.used;
    if (q.flushDepth == 0) {
        q.used = q.delivered = 0;
        resetSlowPath(q);
    }
}

} // namespace VFrameworkQueue
