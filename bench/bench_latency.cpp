// How long a key event takes from the keyboard to whoever takes it: from the
// write() of its three records into a pipe to the receiver's call, one key
// event at a time with a pause between them, so that the reader is asleep in
// its wait when the records come, as with typing.
//
// latency/vesk          a keyboard handler on the read end, in the framework's
//                       event loop on a thread of its own; the end is the
//                       call of the receiver (a batch receiver).
// latency/floor_epoll   epoll_wait on the read end, then one read: the end is
//                       the return of the read.
// latency/xkbcommon     the same, each key record of the read through
//                       libxkbcommon (us layout) as translate/xkbcommon does
//                       it: the end is when the key record's turn is done.
//
// Each comes idle (the writer and the reader on two cores, nothing else run
// here) and busy (a spinning thread on every other core this process may use).
// The writer and the reader are pinned to their cores. The time reported is
// the mean; p50_us, p99_us and p999_us are the percentiles of the samples (an
// iteration is one key event). Compare within one run: the machine moves all.

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device_stream.h"
#include "veventdispatcher.h"
#include "vevdevkeyboardhandler.h"
#include "vfd.h"
#include "vframeworkqueue.h"

namespace {

int64_t nowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the reader tells the writer: when the last key event reached its end,
// and how many have.
struct Arrivals {
    std::atomic<int64_t> lastNs{0};
    std::atomic<uint64_t> count{0};
    std::atomic<bool> ready{false};
    std::atomic<bool> stop{false};

    void arrived()
    {
        lastNs.store(nowNs(), std::memory_order_relaxed);
        count.fetch_add(1, std::memory_order_release);
    }
};

std::vector<int> usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cores.push_back(cpu);
    return cores;
}

void pinTo(std::thread::native_handle_type thread, int core)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(thread, sizeof set, &set);
}

// Spinning threads on every core but the writer's and the reader's, while it lives.
class BusyCores {
public:
    BusyCores(const std::vector<int> &cores, size_t keepFree)
    {
        for (size_t i = keepFree; i < cores.size(); ++i) {
            m_threads.emplace_back([this] {
                uint64_t spins = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(++spins);
            });
            pinTo(m_threads.back().native_handle(), cores[i]);
        }
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The keyboard handler's receiver: the end of a key event's way.
class ArrivalReceiver : public VFrameworkReceiver {
public:
    explicit ArrivalReceiver(Arrivals &arrivals) : VFrameworkReceiver(Delivery::Batches), m_arrivals(arrivals) {}
    void records(const VFrameworkBatch &batch) override
    {
        for (const VFrameworkRecord &record : batch)
            if (record.kind == VFrameworkRecord::Key)
                m_arrivals.arrived();
    }

private:
    Arrivals &m_arrivals;
    const VFrameworkQueue::Registration m_registration{this};
};

// The reader of latency/vesk: the framework's loop on this thread alone, as
// exec() runs it, until told to stop.
void readWithHandler(int readEnd, Arrivals &arrivals)
{
    QuietLog quiet;
    VEvdevKeyboardHandler handler("/dev/input/event0", readEnd, false, false, {});
    ArrivalReceiver receiver(arrivals);
    VEventDispatcher *dispatcher = VEventDispatcher::instance();
    arrivals.ready = true;
    while (!arrivals.stop.load(std::memory_order_relaxed))
        dispatcher->processEvents(-1);
}

// The reader of the two peers: a wait, one read, and what consume() does
// with the bytes (it returns the key records among them).
template <typename Consume>
void readWithEpoll(int readEnd, Arrivals &arrivals, Consume consume)
{
    VFd epoll(epoll_create1(EPOLL_CLOEXEC));
    epoll_event event{};
    event.events = EPOLLIN;
    if (!epoll.isValid() || epoll_ctl(epoll.get(), EPOLL_CTL_ADD, readEnd, &event) != 0)
        return;
    uint8_t buffer[768];
    arrivals.ready = true;
    while (!arrivals.stop.load(std::memory_order_relaxed)) {
        epoll_event events[1];
        if (epoll_wait(epoll.get(), events, 1, -1) <= 0)
            continue;
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n > 0)
            consume(buffer, size_t(n));
    }
}

enum class Reader { Vesk, FloorEpoll, Xkbcommon };

void measure(benchmark::State &state, Reader kind, bool busy)
{
    const std::vector<input_event> stream = letterTypingRecords();
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.data());
    const size_t keyEvents = stream.size() / RecordsPerKeyEvent;
    const std::vector<int> cores = usableCores();

    Pipe pipe;
    Arrivals arrivals;
    std::optional<XkbcommonReader> xkb;
    if (kind == Reader::Xkbcommon && !xkb.emplace().xkb.state) {
        state.SkipWithError("could not compile the us keymap with libxkbcommon");
        return;
    }
    int readEnd = pipe.takeReadEnd();
    std::thread reader([&] {
        switch (kind) {
        case Reader::Vesk:
            readWithHandler(readEnd, arrivals);  // the handler closes it
            return;
        case Reader::FloorEpoll:
            readWithEpoll(readEnd, arrivals, [&](const uint8_t *, size_t) { arrivals.arrived(); });
            break;
        case Reader::Xkbcommon:
            readWithEpoll(readEnd, arrivals, [&](const uint8_t *data, size_t size) {
                // One key event per read, its key record the last to be done.
                if (xkb->consume(data, size) > 0)
                    arrivals.arrived();
            });
            break;
        }
        ::close(readEnd);
    });
    cpu_set_t writerCores;
    const bool pinned = cores.size() >= 2 && sched_getaffinity(0, sizeof writerCores, &writerCores) == 0;
    if (pinned) {
        pinTo(reader.native_handle(), cores[0]);
        pinTo(pthread_self(), cores[1]);
    }
    std::optional<BusyCores> others;
    if (busy)
        others.emplace(cores, 2);
    while (!arrivals.ready)
        std::this_thread::yield();

    // Pauses of 100 to 300 µs: the reader is back in its wait before each
    // key event, and the writes do not keep step with any timer.
    std::minstd_rand random(42);
    std::uniform_int_distribution<int> pauseUs(100, 300);
    std::vector<double> samplesUs;
    samplesUs.reserve(size_t(state.max_iterations));
    size_t next = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        const uint64_t before = arrivals.count.load(std::memory_order_acquire);
        const int64_t start = nowNs();
        pipe.writeSome(bytes + next * KeyEventBytes, KeyEventBytes);
        while (arrivals.count.load(std::memory_order_acquire) == before) {
        }
        const int64_t took = arrivals.lastNs.load(std::memory_order_relaxed) - start;
        state.SetIterationTime(double(took) * 1e-9);
        samplesUs.push_back(double(took) * 1e-3);
        next = (next + 1) % keyEvents;
    }
    arrivals.stop = true;
    pipe.writeSome(bytes, KeyEventBytes);  // wakes the reader to see it
    reader.join();
    others.reset();
    if (pinned)
        pthread_setaffinity_np(pthread_self(), sizeof writerCores, &writerCores);

    std::sort(samplesUs.begin(), samplesUs.end());
    auto percentile = [&](double fraction) {
        return samplesUs.empty() ? 0.0 : samplesUs[std::min(samplesUs.size() - 1, size_t(fraction * samplesUs.size()))];
    };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["p999_us"] = percentile(0.999);
}

} // namespace

// A fixed number of key events: the busy runs take the other cores for a
// second or so, not for as long as timing would choose.
constexpr benchmark::IterationCount Samples = 4000;

const bool registered = [] {
    const std::pair<Reader, const char *> readers[] = {
        {Reader::Vesk, "vesk"}, {Reader::FloorEpoll, "floor_epoll"}, {Reader::Xkbcommon, "xkbcommon"}};
    for (const bool busy : {false, true})
        for (const auto &[reader, name] : readers)
            benchmark::RegisterBenchmark(("latency/" + std::string(name) + (busy ? "/busy" : "/idle")).c_str(),
                                         measure, reader, busy)
                ->Iterations(Samples)
                ->UseManualTime();
    return true;
}();

BENCHMARK_MAIN();
