#pragma once
// RecordingReceiver: a framework receiver that writes down everything the
// framework was told, in order. It registers itself when constructed and
// unregisters when destroyed; flush() hands over what is queued. Made with
// Delivery::Batches it takes batches (and counts them), each record written
// down as the receiver's default records() tells it.

#include <cstdint>
#include <utility>
#include <vector>

#include "vframeworkqueue.h"

class RecordingReceiver : public VFrameworkReceiver {
public:
    enum class Kind { Key, Modifiers, DeviceCount, Quit };

    explicit RecordingReceiver(Delivery delivery = Delivery::OneByOne) : VFrameworkReceiver(delivery) {}
    struct Entry {
        Kind kind;
        VKeyEventRecord key;     // Kind::Key
        uint32_t modifiers = 0;  // Kind::Modifiers
        int type = 0;            // Kind::DeviceCount
        int count = 0;           // Kind::DeviceCount
    };

    void records(const VFrameworkBatch &batch) override;
    void keyEvent(const VKeyEventRecord &record) override;
    void keyboardModifiersChanged(uint32_t modifiers) override;
    void deviceCountChanged(int type, int count) override;
    void quitRequested() override;

    // Delivers what is queued (VFrameworkQueue::flush()) to every receiver.
    static void flush();

    const std::vector<Entry> &entries() const { return m_entries; }
    std::vector<VKeyEventRecord> keyEvents() const;
    std::vector<uint32_t> modifierChanges() const;
    std::vector<std::pair<int, int>> deviceCounts() const;
    int quitCount() const;
    // The batches it was handed (a receiver that takes them).
    int batchCount() const { return m_batches; }
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
    int m_batches = 0;
    const VFrameworkQueue::Registration m_registration{this};
};
