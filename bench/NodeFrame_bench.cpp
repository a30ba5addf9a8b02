// A steady frame of a scene in which nothing moves: N nodes, each with one
// clock component (BenchClock), through the component update of its phase
// and the per-frame node pass (deferred deletions, the renderers' copies of
// changed nodes, the changed flags), beside the plain packed loop of the
// same N adds (References.cpp, compiled apart with a fixed code layout).
//
// NodeFrame/<N> reports per node the node pass alone, the component update
// plus the node pass, the packed loop, their ratio (engine / packed) and
// the heap allocations per steady frame.
#include <vector>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include "References.h"
#include "componentsystem/UpdatePhase.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KestraneBench {

using namespace TUL;

namespace {

using Reference::addToPacked;

// N root nodes, each with a clock; one node pass run so the nodes made in
// setting up are no longer "changed".
void buildScene(u32 count) {
    startEngineCore();
    Node::destroyAll();
    EventManager::instance().clear();
    ComponentManager::setExpectedCount(BenchClock::s_componentType.id, count / 2 + 1);
    ComponentManager::initPools();
    Node::initPool(count + 16);
    for (u32 i = 0; i < count; ++i) {
        Node* node = Node::create(nullptr, Symbol());
        node->addComponent(static_cast<u16>(BenchClock::s_componentType.id), nullptr);
    }
    Node::processPendingChanges();
}

void engineFrame() {
    ComponentManager::update(UpdatePhase::FixedLogic);
    Node::processPendingChanges();
}

void NodeFrame(benchmark::State& state) {
    const u32 count = static_cast<u32>(state.range(0));
    buildScene(count);
    std::vector<f32> packed(count, 0.0f);
    const int repeats = static_cast<int>(2000000 / count) + 1;
    PairedTimes frame, pass;
    double allocationsPerFrame = 0.0;
    for (auto _ : state) {
        frame = pairedMedians(engineFrame, [&] { addToPacked(packed.data(), count); }, 15, repeats);
        pass = pairedMedians([] { Node::processPendingChanges(); }, [&] { addToPacked(packed.data(), count); }, 15,
                             repeats);
        const unsigned long long before = allocationCount();
        for (int i = 0; i < 100; ++i)
            engineFrame();
        allocationsPerFrame = static_cast<double>(allocationCount() - before) / 100.0;
    }
    benchmark::DoNotOptimize(packed.data());
    state.counters["nodes"] = count;
    state.counters["pass_ns"] = pass.engine / count * 1e9;
    state.counters["pass_us_per_frame"] = pass.engine * 1e6;
    state.counters["frame_ns"] = frame.engine / count * 1e9;
    state.counters["packed_ns"] = frame.reference / count * 1e9;
    state.counters["ratio"] = frame.ratio();
    state.counters["allocs_per_frame"] = allocationsPerFrame;
    Node::destroyAll();
    EventManager::instance().clear();
}

} // namespace

BENCHMARK(NodeFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace KestraneBench
