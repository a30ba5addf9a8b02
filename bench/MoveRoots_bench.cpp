// Moving every root of a scene and recomputing the world transforms: 1 000
// roots, each with 3 children of 2 children each (10 000 nodes). An engine
// frame moves each root (setPosition), asks every node for its world
// transform in creation order and runs the per-frame node pass; the
// reference does the same math (the same local transform composition, the
// parent's world matrix times translation, rotation, shear and scale) over
// plain arrays, keeping each node's cosine and sine of its rotation as the
// engine does (References.cpp, compiled apart with a fixed code layout).
//
// MoveRoots reports the engine's and the reference's time per node, their
// ratio, the time of one root's move alone (marking its subtree) and the
// heap allocations per frame.
#include <vector>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include "References.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KestraneBench {

using namespace TUL;

namespace {

constexpr u32 roots = 1000;
constexpr u32 childrenPerRoot = 3;
constexpr u32 grandchildrenPerChild = 2;
constexpr u32 nodesPerTree = 1 + childrenPerRoot * (1 + grandchildrenPerChild);
constexpr u32 nodeCount = roots * nodesPerTree;
const V2f step(0.01f, 0.0f);

// Node i's position and rotation (scale 1, no shear).
struct LocalValues {
    f32 x, y, rotation;
};
LocalValues localOf(u32 i) {
    return LocalValues{static_cast<f32>(i % 97), static_cast<f32>(i % 13), 0.001f * static_cast<f32>(i % 31)};
}

// The same forest over plain arrays, parents before children.
Reference::PlainForest plainForest() {
    Reference::PlainForest forest;
    u32 i = 0;
    auto add = [&](i32 parent) {
        const LocalValues l = localOf(i);
        forest.parent.push_back(parent);
        forest.local.push_back(Reference::makeLocal(l.x, l.y, l.rotation));
        return static_cast<i32>(i++);
    };
    for (u32 r = 0; r < roots; ++r) {
        forest.rootIndex.push_back(i);
        const i32 root = add(-1);
        for (u32 c = 0; c < childrenPerRoot; ++c) {
            const i32 child = add(root);
            for (u32 g = 0; g < grandchildrenPerChild; ++g)
                add(child);
        }
    }
    forest.world.resize(forest.local.size());
    return forest;
}

struct EngineScene {
    std::vector<Node*> rootNodes;
    std::vector<Node*> all;
    EngineScene() {
        startEngineCore();
        Node::destroyAll();
        EventManager::instance().clear();
        Node::initPool(nodeCount + 16);
        u32 i = 0;
        auto make = [&](Node* parent) {
            Node* node = Node::create(nullptr, Symbol());
            const LocalValues l = localOf(i++);
            node->setPosition(V2f(l.x, l.y));
            node->setRotation(l.rotation);
            if (parent)
                parent->addChild(node->handle());
            all.push_back(node);
            return node;
        };
        for (u32 r = 0; r < roots; ++r) {
            Node* root = make(nullptr);
            rootNodes.push_back(root);
            for (u32 c = 0; c < childrenPerRoot; ++c) {
                Node* child = make(root);
                for (u32 g = 0; g < grandchildrenPerChild; ++g)
                    make(child);
            }
        }
        recompute();
        Node::processPendingChanges();
    }
    ~EngineScene() {
        Node::destroyAll();
        EventManager::instance().clear();
    }
    void move() {
        for (Node* root : rootNodes)
            root->setPosition(root->position() + step);
    }
    void recompute() {
        for (Node* node : all)
            benchmark::DoNotOptimize(node->worldTransform());
    }
    void frame() {
        move();
        recompute();
        Node::processPendingChanges();
    }
};

void MoveRoots(benchmark::State& state) {
    EngineScene engine;
    Reference::PlainForest plain = plainForest();
    PairedTimes times;
    double moveSeconds = 0.0, allocationsPerFrame = 0.0;
    for (auto _ : state) {
        times = pairedMedians([&] { engine.frame(); }, [&] { plain.frame(step.x, step.y); }, 15, 20);
        // The moves alone, each from a clean scene.
        std::vector<double> moves;
        for (int i = 0; i < 15; ++i) {
            const double start = threadSeconds();
            engine.move();
            moves.push_back(threadSeconds() - start);
            engine.recompute();
            Node::processPendingChanges();
        }
        moveSeconds = median(moves);
        const unsigned long long before = allocationCount();
        for (int i = 0; i < 20; ++i)
            engine.frame();
        allocationsPerFrame = static_cast<double>(allocationCount() - before) / 20.0;
    }
    benchmark::DoNotOptimize(plain.world.data());
    state.counters["nodes"] = nodeCount;
    state.counters["engine_ns_per_node"] = times.engine / nodeCount * 1e9;
    state.counters["plain_ns_per_node"] = times.reference / nodeCount * 1e9;
    state.counters["ratio"] = times.ratio();
    state.counters["move_ns_per_root"] = moveSeconds / roots * 1e9;
    state.counters["allocs_per_frame"] = allocationsPerFrame;
}

} // namespace

BENCHMARK(MoveRoots)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace KestraneBench
