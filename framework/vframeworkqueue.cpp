#include "vframeworkqueue.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "veventdispatcher.h"

using VFrameworkQueue::BlockSlots;

namespace {

struct Queue {
    VFrameworkQueue::Producer producer;
    // The blocks, made as the queue grows and kept. The producer fills block
    // up to producer.next; what waits for delivery begins at deliveredAt in
    // deliveredBlock.
    std::vector<std::unique_ptr<VFrameworkRecord[]>> blocks;
    VFrameworkRecord *first = nullptr;  // the first block's first slot, once made
    size_t block = 0;
    size_t deliveredBlock = 0;
    VFrameworkRecord *deliveredAt = nullptr;
    int flushDepth = 0;
    // Removal during a flush leaves a null, swept when the flush ends.
    bool receiverRemoved = false;
    std::vector<VFrameworkReceiver *> receivers;
    // The only receiver, when there is one and it takes batches.
    VFrameworkReceiver *soleBatchReceiver = nullptr;
    // The batches being handed over, innermost first: removeReceiver() marks
    // those of the receiver it removes.
    VFrameworkBatch *handovers = nullptr;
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

inline VFrameworkRecord *blockStart(const Queue &q, size_t block)
{
    return q.blocks[block].get();
}

// Back to the first slot, once everything has been handed over and half the
// first block is used (until then the next batch goes on where this one
// ended), so that the queue stays in its first block.
void rewind(Queue &q)
{
    VFrameworkRecord *first = q.first;
    if (q.block == 0 && q.producer.next - first < ptrdiff_t(BlockSlots / 2)) [[likely]]
        return;
    q.block = 0;
    q.deliveredBlock = 0;
    q.deliveredAt = first;
    q.producer.next = first;
    q.producer.end = first + BlockSlots;
    q.producer.joinable = nullptr;
}

// waitingUntil() while the delivery is in an earlier block than the producer.
[[gnu::noinline]] VFrameworkRecord *waitingInEarlierBlock(Queue &q)
{
    for (;;) {
        VFrameworkRecord *end = blockStart(q, q.deliveredBlock) + BlockSlots;
        if (q.deliveredAt != end)
            return end;
        // The block is done: on to the next.
        q.deliveredAt = blockStart(q, ++q.deliveredBlock);
        if (q.deliveredAt == q.producer.next)
            return nullptr;
        if (q.deliveredBlock == q.block)
            return q.producer.next;
    }
}

// The end of the run that waits from deliveredAt on, in its block; null when
// nothing waits.
inline VFrameworkRecord *waitingUntil(Queue &q)
{
    if (q.deliveredAt == q.producer.next)
        return nullptr;
    if (q.deliveredBlock == q.block) [[likely]]
        return q.producer.next;
    return waitingInEarlierBlock(q);
}

// The event loop's hand-over, at the end of every dispatch.
bool waitingForHandOver()
{
    const Queue &q = queue();
    return q.deliveredAt != q.producer.next;
}

// Tells one record to a receiver that takes them one by one: a slot's
// modifiers alone when modifiersOnly, else its own record.
void tell(VFrameworkReceiver *receiver, const VFrameworkRecord &record, bool modifiersOnly)
{
    if (modifiersOnly) {
        receiver->keyboardModifiersChanged(record.keyboardModifiers);
        return;
    }
    switch (record.kind) {
    case VFrameworkRecord::Key:
        receiver->keyEvent(record.key);
        break;
    case VFrameworkRecord::Modifiers:
        receiver->keyboardModifiersChanged(record.keyboardModifiers);
        break;
    case VFrameworkRecord::DeviceCount:
        receiver->deviceCountChanged(record.deviceType, record.deviceCount);
        break;
    case VFrameworkRecord::Quit:
        receiver->quitRequested();
        break;
    }
}

} // namespace

namespace VFrameworkQueue {

class Handover {
public:
    // Hands [begin, end) to a receiver that takes batches.
    static void run(Queue &q, VFrameworkReceiver *receiver, const VFrameworkRecord *begin,
                    const VFrameworkRecord *end)
    {
        VFrameworkBatch batch(begin, end);
        batch.m_receiver = receiver;
        batch.m_outer = q.handovers;
        q.handovers = &batch;
        receiver->records(batch);
        q.handovers = batch.m_outer;
    }
    static void removed(Queue &q, VFrameworkReceiver *receiver)
    {
        for (VFrameworkBatch *batch = q.handovers; batch; batch = batch->m_outer)
            if (batch->m_receiver == receiver)
                batch->m_receiverRemoved = true;
    }
};

} // namespace VFrameworkQueue

namespace {

inline void handOver(Queue &q, VFrameworkReceiver *receiver, const VFrameworkRecord *begin,
                     const VFrameworkRecord *end)
{
    VFrameworkQueue::Handover::run(q, receiver, begin, end);
}

// Hands one record (a joined slot's modifiers alone) to every receiver.
void deliver(Queue &q, const VFrameworkRecord &record, bool modifiersOnly)
{
    // Receivers added while this record is delivered see the next one.
    const size_t count = q.receivers.size();
    for (size_t i = 0; i < count; ++i) {
        VFrameworkReceiver *receiver = q.receivers[i];
        if (!receiver)
            continue;
        if (receiver->delivery() == VFrameworkReceiver::Delivery::OneByOne) {
            tell(receiver, record, modifiersOnly);
        } else if (modifiersOnly) {
            VFrameworkRecord modifiers;
            modifiers.kind = VFrameworkRecord::Modifiers;
            modifiers.keyboardModifiers = record.keyboardModifiers;
            handOver(q, receiver, &modifiers, &modifiers + 1);
        } else {
            handOver(q, receiver, &record, &record + 1);
        }
    }
}

// Looks again for the only receiver, after receivers came or went.
void findSoleBatchReceiver(Queue &q)
{
    VFrameworkReceiver *sole = nullptr;
    size_t live = 0;
    for (VFrameworkReceiver *receiver : q.receivers)
        if (receiver) {
            sole = receiver;
            ++live;
        }
    q.soleBatchReceiver = live == 1 && sole->delivery() == VFrameworkReceiver::Delivery::Batches ? sole : nullptr;
}

} // namespace

void VFrameworkReceiver::records(const VFrameworkBatch &batch)
{
    for (const VFrameworkRecord &record : batch) {
        if (record.kind == VFrameworkRecord::Key && record.modifiersFirst) {
            keyboardModifiersChanged(record.keyboardModifiers);
            if (batch.receiverRemoved())
                return;
        }
        tell(this, record, false);
        if (batch.receiverRemoved())
            return;
    }
}

namespace VFrameworkQueue {

Producer *const producer = &storage.queue.producer;

VFrameworkRecord *takeSlotInNextBlock()
{
    Queue &q = queue();
    Producer &p = q.producer;
    const bool firstSlot = !p.next;
    const size_t next = firstSlot ? 0 : q.block + 1;
    if (next == q.blocks.size())
        q.blocks.push_back(std::make_unique<VFrameworkRecord[]>(BlockSlots));
    VFrameworkRecord *start = blockStart(q, next);
    if (firstSlot) {
        q.first = q.deliveredAt = start;
        // From now on every dispatch ends with the hand-over.
        VEventDispatcher::instance()->setHandOver(waitingForHandOver, flushWaiting);
    }
    q.block = next;
    p.end = start + BlockSlots;
    p.next = start + 1;
    return start;
}

void addReceiver(VFrameworkReceiver *receiver)
{
    Queue &q = queue();
    q.receivers.push_back(receiver);
    findSoleBatchReceiver(q);
}

void removeReceiver(VFrameworkReceiver *receiver)
{
    Queue &q = queue();
    for (VFrameworkReceiver *&entry : q.receivers)
        if (entry == receiver)
            entry = nullptr;
    Handover::removed(q, receiver);
    if (q.flushDepth == 0)
        std::erase(q.receivers, nullptr);
    else
        q.receiverRemoved = true;
    findSoleBatchReceiver(q);
}

void appendDeviceCount(int type, int count)
{
    VFrameworkRecord &record = takeSlot();
    record.kind = VFrameworkRecord::DeviceCount;
    record.deviceType = type;
    record.deviceCount = count;
}

void appendQuit()
{
    takeSlot().kind = VFrameworkRecord::Quit;
}

void flush()
{
    flushWaiting();
}

bool flushWaiting()
{
    Queue &q = queue();
    VFrameworkRecord *at = q.deliveredAt;
    VFrameworkRecord *end = q.producer.next;
    if (at == end)
        return false;
    // A nested flush (a receiver running the event loop) continues the same
    // walk; only the outermost one recycles the slots.
    ++q.flushDepth;
    if (q.soleBatchReceiver && q.deliveredBlock == q.block) [[likely]] {
        // Nearly every batch: what waits is one run, for one receiver.
        q.producer.joinable = nullptr;
        q.deliveredAt = end;
        handOver(q, q.soleBatchReceiver, at, end);
    }
    while ((end = waitingUntil(q))) {
        // What is handed over from here is no longer joinable: a key event
        // told meanwhile takes a slot of its own.
        q.producer.joinable = nullptr;
        at = q.deliveredAt;
        if (VFrameworkReceiver *receiver = q.soleBatchReceiver) {
            // The run up to the producer or the end of the block, in one call.
            q.deliveredAt = end;
            handOver(q, receiver, at, end);
            continue;
        }
        if (at->kind == VFrameworkRecord::Key && at->modifiersFirst) {
            // The modifiers go first; the slot then waits as a key record, so
            // a flush nested in this delivery hands the key event over next.
            at->modifiersFirst = false;
            deliver(q, *at, true);
            if (q.deliveredAt != at)
                continue;
        }
        q.deliveredAt = at + 1;
        deliver(q, *at, false);
    }
    if (--q.flushDepth == 0) {
        rewind(q);
        if (q.receiverRemoved) {
            q.receiverRemoved = false;
            std::erase(q.receivers, nullptr);
        }
    }
    return true;
}

size_t pending()
{
    const Queue &q = queue();
    size_t count = 0;
    size_t block = q.deliveredBlock;
    for (const VFrameworkRecord *at = q.deliveredAt; at != q.producer.next;) {
        if (at == blockStart(q, block) + BlockSlots) {
            at = blockStart(q, ++block);
            continue;
        }
        count += at->kind == VFrameworkRecord::Key && at->modifiersFirst ? 2 : 1;
        ++at;
    }
    return count;
}

void discard()
{
    Queue &q = queue();
    q.deliveredBlock = q.block;
    q.deliveredAt = q.producer.next;
    q.producer.joinable = nullptr;
    if (q.flushDepth == 0)
        rewind(q);
}

} // namespace VFrameworkQueue
