// The whole reading pipeline against the cost of the reads alone.
//
// pipeline/handler: typing (EV_MSC, EV_KEY, EV_SYN per press and per release)
// is written into a pipe; a keyboard handler on the read end reads it in the
// event loop, translates every key record and posts it, and a counting
// receiver takes the events when each dispatch ends.
// pipeline/floor: the same stream, read from the same pipe into a 768-byte
// buffer, and nothing done with it.
// pipeline/floor_in_loop: the floor's reads made from a read notifier in the
// event loop, to tell the loop's share from the handler's own.
// pipeline/floor_epoll: the honest floor for a reader that waits for
// readiness: an epoll_wait on the pipe, then one read of at most 768 bytes,
// and nothing else.
// pipeline/peer_xkbcommon: the floor_epoll loop reading into the same buffer,
// each key record through libxkbcommon (us layout): the state updated, one
// keysym, the UTF-8 text and the modifiers, as translate/xkbcommon does
// (xkbKeyEvent(), typing.h).
// All report the time per record (every record of the stream, not only key
// records) and heap allocations per record. Instructions per pass repeat
// exactly: callgrind --toggle-collect='*handlerPass*' (the handler; one pass
// is 416 key events, 1,248 records) or '*epollPass*' (floor_epoll and the
// peer, told apart with --benchmark_filter).
//
// pipeline/isolated: a key event typed alone, as people type: each key
// event's three records are written into the pipe and one dispatch of the
// event loop reads, translates and hands it to the receiver, a whole
// dispatch per key event. Beside it pipeline/isolated_floor_epoll (one
// epoll_wait and one read per key event) and pipeline/isolated_xkbcommon
// (the same, each key record through libxkbcommon). They report the time per
// key event, the write included; instructions per key event are counted in
// the dispatch alone (callgrind --toggle-collect='*isolatedDispatch*', or
// '*isolatedEpollDispatch*' for the two peers).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/epoll.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "allocation_counter.h"
#include "device_stream.h"
#include "typing.h"
#include "vcoreapplication.h"
#include "veventdispatcher.h"
#include "vfd.h"
#include "vevdevkeyboardhandler.h"
#include "vframeworkqueue.h"
#include "vlogging.h"
#include "vsocketnotifier.h"

namespace {

// Counts the key events handed over, a batch at a time.
class CountingReceiver : public VFrameworkReceiver {
public:
    CountingReceiver() : VFrameworkReceiver(Delivery::Batches) {}
    void records(const VFrameworkBatch &batch) override
    {
        uint64_t keys = 0;
        for (const VFrameworkRecord &record : batch)
            keys += record.kind == VFrameworkRecord::Key;
        keyEvents += keys;
    }
    uint64_t keyEvents = 0;

private:
    const VFrameworkQueue::Registration m_registration{this};
};

void reportPerRecord(benchmark::State &state, uint64_t records, uint64_t allocations)
{
    state.SetItemsProcessed(int64_t(records));
    // Seconds per record; the report shows it with its SI prefix (n).
    state.counters["per_record"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_record"] = double(allocations) / double(records);
}

// One pass of the stream through the handler in the event loop: the part
// to count instructions of (callgrind --toggle-collect='*handlerPass*').
__attribute__((noinline)) void handlerPass(const Pipe &pipe, const uint8_t *bytes, size_t size,
                                           const CountingReceiver &receiver, uint64_t keyEvents)
{
    const uint64_t target = receiver.keyEvents + keyEvents;
    size_t written = 0;
    while (receiver.keyEvents < target) {
        if (written < size)
            written += pipe.writeSome(bytes + written, size - written);
        VCoreApplication::processEvents(0);
    }
}

// The stream, a pipe, a keyboard handler on its read end and a receiver
// that counts what it hands over.
struct HandlerOnPipe {
    QuietLog quiet;
    const std::vector<input_event> stream = letterTypingRecords();
    const uint8_t *const bytes = reinterpret_cast<const uint8_t *>(stream.data());
    const size_t size = stream.size() * sizeof(input_event);
    const uint64_t keyEventsPerPass = stream.size() / RecordsPerKeyEvent;
    Pipe pipe;
    int readEnd = pipe.takeReadEnd();  // the handler owns it from here on
    VEvdevKeyboardHandler handler{"/dev/input/event0", readEnd, false, false, {}};
    CountingReceiver receiver;
};

void pipelineHandler(benchmark::State &state)
{
    HandlerOnPipe on;
    // Warm up the dispatcher and the queue's storage.
    on.pipe.writeSome(on.bytes, on.size);
    VCoreApplication::processEventsUntil([&] { return on.receiver.keyEvents >= on.keyEventsPerPass; }, 5000);

    uint64_t records = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        handlerPass(on.pipe, on.bytes, on.size, on.receiver, on.keyEventsPerPass);
        records += on.stream.size();
    }
    reportPerRecord(state, records, allocations.count());
}

// One dispatch of the event loop for a key event already written, as
// VCoreApplication::exec() runs them (it never waits: the records are there).
__attribute__((noinline)) void isolatedDispatch(VEventDispatcher *dispatcher)
{
    dispatcher->processEvents(1000);
}

void reportPerKeyEvent(benchmark::State &state, uint64_t keyEvents, uint64_t allocations)
{
    state.SetItemsProcessed(int64_t(keyEvents));
    state.counters["per_event"] =
        benchmark::Counter(double(keyEvents), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_event"] = double(allocations) / double(keyEvents);
}

void pipelineIsolated(benchmark::State &state)
{
    HandlerOnPipe on;
    VEventDispatcher *dispatcher = VEventDispatcher::instance();
    auto pass = [&] {
        for (size_t at = 0; at < on.size; at += KeyEventBytes) {
            on.pipe.writeSome(on.bytes + at, KeyEventBytes);
            isolatedDispatch(dispatcher);
        }
    };
    pass();  // warms up the dispatcher and the queue's storage

    uint64_t keyEvents = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        pass();
        keyEvents += on.keyEventsPerPass;
    }
    const uint64_t allocated = allocations.count();
    if (on.receiver.keyEvents != keyEvents + on.keyEventsPerPass) {
        state.SkipWithError("the receiver was not handed every key event in its own dispatch");
        return;
    }
    reportPerKeyEvent(state, keyEvents, allocated);
}

void pipelineFloor(benchmark::State &state)
{
    const std::vector<input_event> stream = letterTypingRecords();
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.data());
    const size_t size = stream.size() * sizeof(input_event);
    Pipe pipe;
    std::array<uint8_t, 768> buffer;

    uint64_t records = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        size_t written = 0;
        size_t read = 0;
        while (read < size) {
            if (written < size)
                written += pipe.writeSome(bytes + written, size - written);
            const ssize_t n = ::read(pipe.fds[0], buffer.data(), buffer.size());
            if (n > 0)
                read += size_t(n);
            benchmark::DoNotOptimize(buffer.data());
        }
        records += stream.size();
    }
    reportPerRecord(state, records, allocations.count());
}

// The event loop's share: a read notifier on the same pipe whose slot reads
// 768 bytes and does nothing, driven exactly as the handler is.
void pipelineLoopFloor(benchmark::State &state)
{
    const std::vector<input_event> stream = letterTypingRecords();
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.data());
    const size_t size = stream.size() * sizeof(input_event);
    Pipe pipe;
    std::array<uint8_t, 768> buffer;
    size_t read = 0;
    VObject owner;
    auto *notifier = new VSocketNotifier(pipe.fds[0], VSocketNotifier::Read, &owner);
    notifier->activated.connect(&owner, [&](int fd) {
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) < 0 && errno == EINTR) {
        }
        if (n > 0)
            read += size_t(n);
        benchmark::DoNotOptimize(buffer.data());
    });

    uint64_t records = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        size_t written = 0;
        read = 0;
        while (read < size) {
            if (written < size)
                written += pipe.writeSome(bytes + written, size - written);
            VCoreApplication::processEvents(0);
        }
        records += stream.size();
    }
    reportPerRecord(state, records, allocations.count());
}

// An epoll set watching the pipe's read end, as an event loop would.
struct ReadinessWait {
    explicit ReadinessWait(int fd) : epoll(epoll_create1(EPOLL_CLOEXEC))
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (!epoll.isValid() || epoll_ctl(epoll.get(), EPOLL_CTL_ADD, fd, &event) != 0)
            throw std::runtime_error("epoll set-up failed");
    }
    // Waits as the loop does while calls are queued: not at all, unless asked to.
    bool ready(int timeoutMs = 0)
    {
        epoll_event events[64];
        return epoll_wait(epoll.get(), events, 64, timeoutMs) > 0;
    }
    VFd epoll;
};

// One pass of the stream through the floor_epoll loop; consume(bytes, count)
// is given every read's bytes (callgrind --toggle-collect='*epollPass*').
template <typename Consume>
__attribute__((noinline)) void epollPass(const Pipe &pipe, ReadinessWait &wait, const uint8_t *bytes, size_t size,
                                         std::array<uint8_t, 768> &buffer, Consume &consume)
{
    size_t written = 0;
    size_t read = 0;
    while (read < size) {
        if (written < size)
            written += pipe.writeSome(bytes + written, size - written);
        if (!wait.ready())
            continue;
        const ssize_t n = ::read(pipe.fds[0], buffer.data(), buffer.size());
        if (n > 0) {
            read += size_t(n);
            consume(buffer.data(), size_t(n));
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

// The stream, a pipe, and an epoll set watching its read end: what the
// readers that wait for readiness read from.
struct EpollOnPipe {
    const std::vector<input_event> stream = letterTypingRecords();
    const uint8_t *const bytes = reinterpret_cast<const uint8_t *>(stream.data());
    const size_t size = stream.size() * sizeof(input_event);
    const uint64_t keyEventsPerPass = stream.size() / RecordsPerKeyEvent;
    Pipe pipe;
    ReadinessWait wait{pipe.fds[0]};
    std::array<uint8_t, 768> buffer;
};

// The floor_epoll loop around epollPass().
template <typename Consume>
void readWithEpoll(benchmark::State &state, Consume &&consume)
{
    EpollOnPipe on;
    uint64_t records = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        epollPass(on.pipe, on.wait, on.bytes, on.size, on.buffer, consume);
        records += on.stream.size();
    }
    reportPerRecord(state, records, allocations.count());
}

void pipelineEpollFloor(benchmark::State &state)
{
    readWithEpoll(state, [](const uint8_t *, size_t) {});
}

// The isolated peers' dispatch: a wait that finds the key event there, and
// one read (callgrind --toggle-collect='*isolatedEpollDispatch*').
template <typename Consume>
__attribute__((noinline)) void isolatedEpollDispatch(const Pipe &pipe, ReadinessWait &wait,
                                                     std::array<uint8_t, 768> &buffer, Consume &consume)
{
    if (!wait.ready(1000))
        return;
    const ssize_t n = ::read(pipe.fds[0], buffer.data(), buffer.size());
    if (n > 0)
        consume(buffer.data(), size_t(n));
    benchmark::DoNotOptimize(buffer.data());
}

// Each key event written alone and read by isolatedEpollDispatch().
template <typename Consume>
void readIsolatedWithEpoll(benchmark::State &state, Consume &&consume)
{
    EpollOnPipe on;
    uint64_t keyEvents = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        for (size_t at = 0; at < on.size; at += KeyEventBytes) {
            on.pipe.writeSome(on.bytes + at, KeyEventBytes);
            isolatedEpollDispatch(on.pipe, on.wait, on.buffer, consume);
        }
        keyEvents += on.keyEventsPerPass;
    }
    reportPerKeyEvent(state, keyEvents, allocations.count());
}

void pipelineIsolatedEpollFloor(benchmark::State &state)
{
    readIsolatedWithEpoll(state, [](const uint8_t *, size_t) {});
}

// The peer: the stream through libxkbcommon, in batches or (isolated) a key
// event at a time.
void pipelinePeerXkbcommon(benchmark::State &state, bool isolated)
{
    XkbcommonReader reader;
    if (!reader.xkb.state) {
        state.SkipWithError("could not compile the us keymap with libxkbcommon");
        return;
    }
    auto consume = [&](const uint8_t *bytes, size_t size) { reader.consume(bytes, size); };
    if (isolated)
        readIsolatedWithEpoll(state, consume);
    else
        readWithEpoll(state, consume);
    benchmark::DoNotOptimize(reader.sink);
}

} // namespace

BENCHMARK(pipelineFloor)->Name("pipeline/floor");
BENCHMARK(pipelineEpollFloor)->Name("pipeline/floor_epoll");
BENCHMARK(pipelineLoopFloor)->Name("pipeline/floor_in_loop");
BENCHMARK(pipelineHandler)->Name("pipeline/handler");
BENCHMARK_CAPTURE(pipelinePeerXkbcommon, batches, false)->Name("pipeline/peer_xkbcommon");
BENCHMARK(pipelineIsolated)->Name("pipeline/isolated");
BENCHMARK(pipelineIsolatedEpollFloor)->Name("pipeline/isolated_floor_epoll");
BENCHMARK_CAPTURE(pipelinePeerXkbcommon, isolated, true)->Name("pipeline/isolated_xkbcommon");

BENCHMARK_MAIN();
