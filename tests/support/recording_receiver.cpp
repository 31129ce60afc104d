/*
 * Keys, modifier changes, device counts and quits all end up in one list, m_entries, so the order
 * between different kinds is kept. In batch delivery records() hands the batch to the base class,
 * whose default tells it record by record through the same overrides. The queries filter the list
 * by kind and return copies, which later events or clear() do not change.
 */
#include "recording_receiver.h"

void RecordingReceiver::records(const VFrameworkBatch &batch)
{
    // clear() leaves this counter alone, so batchCount() covers the receiver's whole life.
    ++m_batches;
    VFrameworkReceiver::records(batch);
}

void RecordingReceiver::keyEvent(const VKeyEventRecord &record)
{
    m_entries.push_back({Kind::Key, record});
}

void RecordingReceiver::keyboardModifiersChanged(uint32_t modifiers)
{
    Entry entry{Kind::Modifiers, {}};
    entry.modifiers = modifiers;
    m_entries.push_back(entry);
}

void RecordingReceiver::deviceCountChanged(int type, int count)
{
    Entry entry{Kind::DeviceCount, {}};
    entry.type = type;
    entry.count = count;
    m_entries.push_back(entry);
}

void RecordingReceiver::quitRequested()
{
    m_entries.push_back({Kind::Quit, {}});
}

void RecordingReceiver::flush()
{
    VFrameworkQueue::flush();
}

std::vector<VKeyEventRecord> RecordingReceiver::keyEvents() const
{
    std::vector<VKeyEventRecord> result;
    for (const Entry &entry : m_entries)
        if (entry.kind == Kind::Key)
            result.push_back(entry.key);
    return result;
}

std::vector<uint32_t> RecordingReceiver::modifierChanges() const
{
    std::vector<uint32_t> result;
    for (const Entry &entry : m_entries)
        if (entry.kind == Kind::Modifiers)
            result.push_back(entry.modifiers);
    return result;
}

std::vector<std::pair<int, int>> RecordingReceiver::deviceCounts() const
{
    std::vector<std::pair<int, int>> result;
    for (const Entry &entry : m_entries)
        if (entry.kind == Kind::DeviceCount)
            result.emplace_back(entry.type, entry.count);
    return result;
}

int RecordingReceiver::quitCount() const
{
    int count = 0;
    for (const Entry &entry : m_entries)
        count += entry.kind == Kind::Quit;
    return count;
}
