#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vcoreapplication.h"
#include "veventdispatcher.h"
#include "vobject.h"

namespace {

class Emitter : public VObject {
public:
    using VObject::VObject;
    VSignal<int, const VString &> changed;
};

class Receiver : public VObject {
public:
    using VObject::VObject;
    void onChanged(int value, const VString &text)
    {
        values.push_back(value);
        texts.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
    void onValueOnly(int value) { values.push_back(value); }
    void onNothing() { ++calls; }

    std::vector<int> values;
    VStringList texts;
    std::vector<std::thread::id> threads;
    int calls = 0;
};

TEST(Signals, DirectConnectionsCallInOrderWithTheArguments)
{
    Emitter emitter;
    Receiver receiver;
    std::vector<int> order;
    emitter.changed.connect(&receiver, &Receiver::onChanged);
    emitter.changed.connect(&receiver, [&](int v, const VString &) { order.push_back(v * 10); });
    emitter.changed.connect(&receiver, &Receiver::onValueOnly);  // fewer arguments
    emitter.changed.connect(&receiver, &Receiver::onNothing);
    emitter.changed.emit(7, "seven");
    EXPECT_EQ(receiver.values, (std::vector<int>{7, 7}));
    EXPECT_EQ(receiver.texts, VStringList{"seven"});
    EXPECT_EQ(order, std::vector<int>{70});
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST(Signals, DestroyedReceiverDropsItsConnection)
{
    Emitter emitter;
    auto *receiver = new Receiver;
    VConnection connection = emitter.changed.connect(receiver, &Receiver::onChanged);
    delete receiver;
    emitter.changed.emit(1, "after");  // would touch freed memory if still connected
    connection.disconnect();            // harmless once the receiver is gone
    SUCCEED();
}

TEST(Signals, DisconnectDuringEmissionSkipsTheSlot)
{
    Emitter emitter;
    Receiver receiver;
    VConnection second;
    emitter.changed.connect(&receiver, [&](int, const VString &) { second.disconnect(); });
    second = emitter.changed.connect(&receiver, &Receiver::onValueOnly);
    emitter.changed.emit(1, "x");
    EXPECT_TRUE(receiver.values.empty());
    EXPECT_FALSE(second.isConnected());
}

TEST(Signals, SlotConnectedDuringEmissionWaitsForTheNextOne)
{
    Emitter emitter;
    Receiver receiver;
    bool connected = false;
    emitter.changed.connect(&receiver, [&](int, const VString &) {
        if (!connected)
            emitter.changed.connect(&receiver, &Receiver::onValueOnly);
        connected = true;
    });
    emitter.changed.emit(1, "x");
    EXPECT_TRUE(receiver.values.empty());
    emitter.changed.emit(2, "y");
    EXPECT_EQ(receiver.values, std::vector<int>{2});
}

TEST(Signals, SlotMayDestroyTheEmitter)
{
    auto *emitter = new Emitter;
    Receiver receiver;
    emitter->changed.connect(&receiver, [&](int, const VString &) { delete emitter; });
    emitter->changed.connect(&receiver, &Receiver::onValueOnly);
    emitter->changed.emit(3, "gone");
    EXPECT_TRUE(receiver.values.empty()) << "the emission ends with its emitter";
}

TEST(Signals, EmissionFromAnotherThreadIsQueuedToTheReceiversLoop)
{
    Emitter emitter;
    Receiver receiver;
    emitter.changed.connect(&receiver, &Receiver::onChanged);
    std::thread worker([&] { emitter.changed.emit(5, "from worker"); });
    worker.join();
    EXPECT_TRUE(receiver.values.empty()) << "not called on the emitting thread";
    ASSERT_TRUE(VCoreApplication::processEventsUntil([&] { return !receiver.values.empty(); }, 5000));
    EXPECT_EQ(receiver.values, std::vector<int>{5});
    EXPECT_EQ(receiver.texts, VStringList{"from worker"});
    EXPECT_EQ(receiver.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST(Signals, QueuedCallToADestroyedReceiverIsDropped)
{
    Emitter emitter;
    auto *receiver = new Receiver;
    int calls = 0;
    emitter.changed.connect(receiver, [&](int, const VString &) { ++calls; });
    std::thread worker([&] { emitter.changed.emit(1, "late"); });
    worker.join();
    delete receiver;
    VCoreApplication::processEvents(0);
    EXPECT_EQ(calls, 0);
}

TEST(Signals, QueuedConnectionOnTheSameThreadWaitsForTheLoop)
{
    Emitter emitter;
    Receiver receiver;
    emitter.changed.connect(&receiver, &Receiver::onValueOnly, VConnectionType::Queued);
    emitter.changed.emit(9, "queued");
    EXPECT_TRUE(receiver.values.empty());
    VCoreApplication::processEvents(0);
    EXPECT_EQ(receiver.values, std::vector<int>{9});
}

TEST(Signals, ReceiverOnAWorkerLoopIsCalledThereUnlessDirect)
{
    Emitter emitter;
    std::atomic<Receiver *> workerReceiver{nullptr};
    std::vector<std::thread::id> seenOnWorker;
    std::thread::id workerThread;
    std::thread worker([&] {
        Receiver receiver;  // lives on the worker
        workerReceiver = &receiver;
        VCoreApplication::processEventsUntil([&] { return !receiver.values.empty(); }, 5000);
        seenOnWorker = receiver.threads;
        workerThread = std::this_thread::get_id();
    });
    while (!workerReceiver)
        std::this_thread::yield();
    std::vector<std::thread::id> direct;
    // Direct first: once the queued call has run, the worker ends and its receiver is gone.
    emitter.changed.connect(
        workerReceiver.load(), [&](int, const VString &) { direct.push_back(std::this_thread::get_id()); },
        VConnectionType::Direct);
    emitter.changed.connect(workerReceiver.load(), &Receiver::onChanged);
    emitter.changed.emit(4, "to worker");
    worker.join();
    EXPECT_EQ(direct, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(seenOnWorker, std::vector<std::thread::id>{workerThread});
}

} // namespace
