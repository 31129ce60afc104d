#include "vframeworkqueue.h"

#include <deque>

// The queue belongs to the framework's main thread, as the plugin does; it is
// not locked.
namespace {

enum class RecordKind { Key, Modifiers, DeviceCount, Quit };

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
    // no allocator. A deque keeps references to records stable while a
    // receiver appends during delivery.
    std::deque<Record> records;
    size_t used = 0;
    size_t delivered = 0;
    int flushDepth = 0;
    // Removal during a flush leaves a null, swept when the flush ends.
    std::vector<VFrameworkReceiver *> receivers;
};

Queue &queue()
{
    static Queue *instance = new Queue;  // never destroyed: used during exit
    return *instance;
}

Record &nextSlot()
{
    Queue &q = queue();
    if (q.used == q.records.size())
        q.records.emplace_back();
    return q.records[q.used++];
}

void deliver(const Record &record)
{
    Queue &q = queue();
    // Receivers added while this record is delivered see the next one.
    const size_t count = q.receivers.size();
    for (size_t i = 0; i < count; ++i) {
        VFrameworkReceiver *receiver = q.receivers[i];
        if (!receiver)
            continue;
        switch (record.kind) {
        case RecordKind::Key:
            receiver->keyEvent(record.key);
            break;
        case RecordKind::Modifiers:
            receiver->keyboardModifiersChanged(record.modifiers);
            break;
        case RecordKind::DeviceCount:
            receiver->deviceCountChanged(record.type, record.count);
            break;
        case RecordKind::Quit:
            receiver->quitRequested();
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

VKeyEventRecord &appendKeyEvent()
{
    Record &record = nextSlot();
    record.kind = RecordKind::Key;
    VKeyEventRecord &key = record.key;
    // Reset field by field: the text keeps its storage.
    key.window = nullptr;
    key.type = 0;
    key.key = 0;
    key.modifiers = 0;
    key.nativeScanCode = 0;
    key.nativeVirtualKey = 0;
    key.nativeModifiers = 0;
    key.text.clear();
    key.autorepeat = false;
    key.count = 1;
    key.tryShortcut = false;
    return key;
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
        const Record &record = q.records[q.delivered++];
        deliver(record);
    }
    if (--q.flushDepth == 0) {
        q.used = 0;
        q.delivered = 0;
        std::erase(q.receivers, nullptr);
    }
}

size_t pending()
{
    const Queue &q = queue();
    return q.used - q.delivered;
}

void discard()
{
    Queue &q = queue();
    q.delivered = q.used;
    if (q.flushDepth == 0)
        q.used = q.delivered = 0;
}

} // namespace VFrameworkQueue
