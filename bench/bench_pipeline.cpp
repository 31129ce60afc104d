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
#include "typing.h"
#include "vcoreapplication.h"
#include "vfd.h"
#include "vevdevkeyboardhandler.h"
#include "vframeworkqueue.h"
#include "vlogging.h"
#include "vsocketnotifier.h"

namespace {

// One batch: a press and a release of each letter key, as a keyboard sends them.
constexpr int BatchKeys = 26 * 8;
constexpr int RecordsPerKeyEvent = 3;

std::vector<input_event> typingStream()
{
    static const uint16_t letters[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                                       KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                                       KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
    std::vector<input_event> records;
    for (int i = 0; i < BatchKeys; ++i) {
        const uint16_t code = letters[i % 26];
        for (int value : {1, 0}) {
            input_event record{};
            record.type = EV_MSC;
            record.code = MSC_SCAN;
            record.value = 0x70000 + code;
            records.push_back(record);
            record.type = EV_KEY;
            record.code = code;
            record.value = value;
            records.push_back(record);
            record.type = EV_SYN;
            record.code = SYN_REPORT;
            record.value = 0;
            records.push_back(record);
        }
    }
    return records;
}

class CountingReceiver : public VFrameworkReceiver {
public:
    void keyEvent(const VKeyEventRecord &) override { ++keyEvents; }
    uint64_t keyEvents = 0;

private:
    const VFrameworkQueue::Registration m_registration{this};
};

// A pipe large enough for one batch, both ends non-blocking.
struct Pipe {
    Pipe()
    {
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    // Writes what fits; returns the bytes written.
    size_t writeSome(const uint8_t *bytes, size_t size) const
    {
        const ssize_t n = ::write(fds[1], bytes, size);
        return n > 0 ? size_t(n) : 0;
    }

    int fds[2] = {-1, -1};
};

void reportPerRecord(benchmark::State &state, uint64_t records, uint64_t allocations)
{
    state.SetItemsProcessed(int64_t(records));
    // Seconds per record; the report shows it with its SI prefix (n).
    state.counters["per_record"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_record"] = double(allocations) / double(records);
}

// A pipe has no LEDs: the handler's LED queries fail and say so; keep the run quiet.
struct QuietLog {
    QuietLog() : previous(vInstallMessageHandler([](VMsgType, const char *, const std::string &) {})) {}
    ~QuietLog() { vInstallMessageHandler(std::move(previous)); }
    QuietLog(const QuietLog &) = delete;
    QuietLog &operator=(const QuietLog &) = delete;
    VMessageHandler previous;
};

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

void pipelineHandler(benchmark::State &state)
{
    QuietLog quiet;
    const std::vector<input_event> stream = typingStream();
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.data());
    const size_t size = stream.size() * sizeof(input_event);
    const uint64_t keyEventsPerBatch = stream.size() / RecordsPerKeyEvent;

    Pipe pipe;
    int readEnd = pipe.fds[0];
    pipe.fds[0] = -1;  // the handler owns it from here on
    VEvdevKeyboardHandler handler("/dev/input/event0", readEnd, false, false, {});
    CountingReceiver receiver;
    // Warm up the dispatcher and the queue's storage.
    pipe.writeSome(bytes, size);
    VCoreApplication::processEventsUntil([&] { return receiver.keyEvents >= keyEventsPerBatch; }, 5000);

    uint64_t records = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        handlerPass(pipe, bytes, size, receiver, keyEventsPerBatch);
        records += stream.size();
    }
    reportPerRecord(state, records, allocations.count());
}

void pipelineFloor(benchmark::State &state)
{
    const std::vector<input_event> stream = typingStream();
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
    const std::vector<input_event> stream = typingStream();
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
    // Waits as the loop does while calls are queued: not at all.
    bool ready()
    {
        epoll_event events[64];
        return epoll_wait(epoll.get(), events, 64, 0) > 0;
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

// The floor_epoll loop around epollPass().
template <typename Consume>
void readWithEpoll(benchmark::State &state, Consume &&consume)
{
    const std::vector<input_event> stream = typingStream();
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.data());
    const size_t size = stream.size() * sizeof(input_event);
    Pipe pipe;
    ReadinessWait wait(pipe.fds[0]);
    std::array<uint8_t, 768> buffer;

    uint64_t records = 0;
    AllocationCounter allocations;
    for (auto _ : state) {
        epollPass(pipe, wait, bytes, size, buffer, consume);
        records += stream.size();
    }
    reportPerRecord(state, records, allocations.count());
}

void pipelineEpollFloor(benchmark::State &state)
{
    readWithEpoll(state, [](const uint8_t *, size_t) {});
}

// What a libxkbcommon client does with each key record it reads.
struct XkbcommonReader {
    void consume(const uint8_t *bytes, size_t size)
    {
        for (size_t at = 0; at + sizeof(input_event) <= size; at += sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, bytes + at, sizeof event);
            if (event.type == EV_KEY)
                sink += xkbKeyEvent(xkb.state, event.code, event.value);
        }
    }

    const XkbClient xkb{"us"};
    uint64_t sink = 0;
};

void pipelinePeerXkbcommon(benchmark::State &state)
{
    XkbcommonReader reader;
    if (!reader.xkb.state) {
        state.SkipWithError("could not compile the us keymap with libxkbcommon");
        return;
    }
    readWithEpoll(state, [&](const uint8_t *bytes, size_t size) { reader.consume(bytes, size); });
    benchmark::DoNotOptimize(reader.sink);
}

} // namespace

BENCHMARK(pipelineFloor)->Name("pipeline/floor");
BENCHMARK(pipelineEpollFloor)->Name("pipeline/floor_epoll");
BENCHMARK(pipelineLoopFloor)->Name("pipeline/floor_in_loop");
BENCHMARK(pipelineHandler)->Name("pipeline/handler");
BENCHMARK(pipelinePeerXkbcommon)->Name("pipeline/peer_xkbcommon");

BENCHMARK_MAIN();
