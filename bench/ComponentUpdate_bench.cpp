// The component update of one phase: N components of a class whose update
// adds the fixed step to a float, driven by the component manager's update
// of their phase (the phase table, the pool's walk over its dense list,
// the state test and the call), beside plain loops doing the same adds
// (References.cpp, compiled apart with a fixed code layout): over a packed
// array of floats, and over records as wide as the class's pool objects
// (what the record width alone costs).
//
// ComponentUpdate/<N> reports per component the engine's time, the packed
// loop's and the record loop's, and the ratios engine / packed and
// engine / records, each the median of alternating timed blocks in one run.
#include <vector>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include "References.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "componentsystem/UpdatePhase.h"

namespace KestraneBench {

using namespace TUL;

namespace {

using Reference::addToPacked;
using Reference::addToRecords;
using Reference::WideRecord;

// A pool of `count` live clocks (nothing else alive in their pool).
void fillClocks(u32 count) {
    startEngineCore();
    const u32 id = BenchClock::s_componentType.id;
    ComponentManager::setExpectedCount(id, count / 2 + 1);
    ComponentManager::initPools();
    for (u32 i = 0; i < count; ++i)
        BenchClock::pool()->allocate(nullptr, nullptr);
}

void ComponentUpdate(benchmark::State& state) {
    const u32 count = static_cast<u32>(state.range(0));
    fillClocks(count);
    std::vector<f32> packed(count, 0.0f);
    std::vector<WideRecord> records(count);
    const int repeats = static_cast<int>(2000000 / count) + 1;
    PairedTimes packedTimes, recordTimes;
    for (auto _ : state) {
        packedTimes = pairedMedians([] { ComponentManager::update(UpdatePhase::FixedLogic); },
                                    [&] { addToPacked(packed.data(), count); }, 15, repeats);
        recordTimes = pairedMedians([] { ComponentManager::update(UpdatePhase::FixedLogic); },
                                    [&] { addToRecords(records.data(), count); }, 15, repeats);
    }
    benchmark::DoNotOptimize(packed.data());
    benchmark::DoNotOptimize(records.data());
    state.counters["components"] = count;
    state.counters["engine_ns"] = packedTimes.engine / count * 1e9;
    state.counters["packed_ns"] = packedTimes.reference / count * 1e9;
    state.counters["records_ns"] = recordTimes.reference / count * 1e9;
    state.counters["ratio"] = packedTimes.ratio();
    state.counters["ratio_records"] = recordTimes.ratio();
    state.counters["pool_stride"] = sizeof(BenchClock);
}

} // namespace

BENCHMARK(ComponentUpdate)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace KestraneBench
