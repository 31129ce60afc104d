#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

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
    // Shares values with onChanged(), so a receiver connected through both slots records the
    // number twice per emission.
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
    // A single entry equal to the current thread shows that the slot ran in the thread that called
    // emit().
    EXPECT_EQ(receiver.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

// Writes what it is told into a list that outlives it.
class ListeningReceiver : public VObject {
public:
    explicit ListeningReceiver(std::vector<int> &heard) : m_heard(heard) {}
    void onValueOnly(int value) { m_heard.push_back(value); }

private:
    std::vector<int> &m_heard;
};

TEST(Signals, DestroyedReceiverDropsItsConnection)
{
    Emitter emitter;
    std::vector<int> heard;
    auto receiver = std::make_unique<ListeningReceiver>(heard);
    VConnection member = emitter.changed.connect(receiver.get(), &ListeningReceiver::onValueOnly);
    VConnection callable = emitter.changed.connect(receiver.get(), [&heard](int value, const VString &) {
        heard.push_back(-value);
    });
    emitter.changed.emit(1, "before");
    ASSERT_EQ(heard, (std::vector<int>{1, -1}));
    EXPECT_TRUE(member.isConnected());
    EXPECT_TRUE(callable.isConnected());

    receiver.reset();
    EXPECT_FALSE(member.isConnected());
    EXPECT_FALSE(callable.isConnected());
    emitter.changed.emit(2, "after");
    EXPECT_EQ(heard, (std::vector<int>{1, -1})) << "no slot of the destroyed receiver runs";

    member.disconnect();  // harmless once the receiver is gone
    EXPECT_FALSE(member.isConnected());
}

TEST(Signals, ConnectionWithoutAReceiverLastsAsLongAsTheSignal)
{
    std::vector<int> heard;
    VConnection connection;
    {
        Emitter emitter;
        connection = emitter.changed.connect(nullptr, [&heard](int value, const VString &) { heard.push_back(value); });
        emitter.changed.emit(4, "kept");
        EXPECT_TRUE(connection.isConnected());
    }
    EXPECT_EQ(heard, std::vector<int>{4});
    EXPECT_FALSE(connection.isConnected()) << "the signal is gone";
}

TEST(Signals, DisconnectDuringEmissionSkipsTheSlot)
{
    Emitter emitter;
    Receiver receiver;
    // Declared ahead of the first slot, which captures it by reference, and filled in before the
    // signal is emitted.
    VConnection second;
    // Connected first, so it runs first and removes the second connection before its turn comes.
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
        // Lets only the first emission add a connection. Emitting 1 adds the slot without calling
        // it; emitting 2 calls it once, so values holds just 2.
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
    // On the heap because a slot deletes it; the receiver on the stack outlives it.
    auto *emitter = new Emitter;
    Receiver receiver;
    // Destroys the signal while its own emit() is still running, so emit() must not go back to the
    // signal's members after this slot returns.
    emitter->changed.connect(&receiver, [&](int, const VString &) { delete emitter; });
    emitter->changed.connect(&receiver, &Receiver::onValueOnly);
    emitter->changed.emit(3, "gone");
    EXPECT_TRUE(receiver.values.empty()) << "the emission ends with its emitter";
}

} // namespace
