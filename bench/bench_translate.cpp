// Key translation, ours beside libxkbcommon, over the same stream of typing
// (typing.h: sentences typed on a US keyboard).
//
// translate/vesk    translateKey() with delivery to the framework, whose queue
//                   is flushed every 64 events to a receiver that only counts.
// translate/xkbcommon  the us layout (rules evdev, model pc105): per event the
//                   keysym, the UTF-8 text, the state update and the modifiers.
//
// Both report time per event ("per_event", seconds) and items per second;
// ours also reports heap allocations per event.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "allocation_counter.h"
#include "typing.h"
#include "vframeworkqueue.h"
#include "vkeytranslator.h"

namespace {

void translateVesk(benchmark::State &state)
{
    const std::vector<KeyRecord> &records = typingRecords();
    CountingReceiver receiver;
    VFrameworkQueue::addReceiver(&receiver);
    VKeyTranslator translator;
    translatePassVesk(translator, records);  // the queue grows to its steady size here

    const AllocationCounter allocations;
    for (auto _ : state)
        translatePassVesk(translator, records);
    const uint64_t allocated = allocations.count();

    VFrameworkQueue::removeReceiver(&receiver);
    reportPerEvent(state, records.size());
    state.counters["allocs_per_event"] = double(allocated) / (double(state.iterations()) * double(records.size()));
    benchmark::DoNotOptimize(receiver.textUnits);
}

void translateXkbcommon(benchmark::State &state)
{
    translateWithXkbLayout(state, "us");
}

} // namespace

BENCHMARK(translateVesk)->Name("translate/vesk");
BENCHMARK(translateXkbcommon)->Name("translate/xkbcommon");

BENCHMARK_MAIN();
