// Moving every root of a scene and recomputing the world transforms: 1 000
// roots, each with 3 children of 2 children each (10 000 nodes). An engine
// frame moves each root (setPosition), asks every node for its world
// transform in creation order and runs the per-frame node pass; the
// reference does the same math (the same local transform composition, the
// parent's world matrix times translation, rotation, shear and scale) over
// plain arrays.
//
// MoveRoots reports the engine's and the reference's time per node, their
// ratio, the time of one root's move alone (marking its subtree) and the
// heap allocations per frame.
#include <cmath>
#include <cstdlib>
#include <vector>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KestraneBench {

using namespace TUL;

namespace {
namespace fair {

// Builds the same forest twice, once as engine nodes and once as parallel arrays, and times a
// frame of each. Both scenes number their nodes with one running index and take each local from
// localOf, so index i means the same node with the same values in both. MoveRootsFair compares
// whole frames, then measures the moves and the allocations on the engine scene alone;
// MoveRootsParts splits the engine frame into its three steps. The environment variable FAIR_ROOTS
// replaces the default of 1000 roots and is read once, during static initialization.
const u32 roots = std::getenv("FAIR_ROOTS") ? static_cast<u32>(std::atoi(std::getenv("FAIR_ROOTS"))) : 1000u;
constexpr u32 childrenPerRoot = 3;
constexpr u32 grandchildrenPerChild = 2;
constexpr u32 nodesPerTree = 1 + childrenPerRoot * (1 + grandchildrenPerChild);
// Must stay below roots, since both are set at run time in order of declaration. A tree has 1 + 3
// * (1 + 2) = 10 nodes, so 1000 roots give 10000.
const u32 nodeCount = roots * nodesPerTree;
const V2f step(0.01f, 0.0f);

// A 2D affine matrix: (a, b) and (c, d) are the images of the x and y axes, (tx, ty) the
// translation. The defaults form the identity.
struct Affine {
    f32 a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// k and s hold the cosine and sine of rotation. compose reads only these two, so code that changes
// rotation must refresh them as well.
struct Local {
    f32 x, y, rotation, scaleX, scaleY, shearX, shearY, k, s;
};

// The engine's local composition (Node::applyLocalTransform) on plain data.
inline Affine compose(const Affine& m, const Local& l) {
    Affine r;
    // The offset goes through the parent's axes before rotation and scale are applied, so a node's
    // own rotation never shifts its origin.
    const f32 tx = m.tx + l.x * m.a + l.y * m.c;
    const f32 ty = m.ty + l.x * m.b + l.y * m.d;
    const f32 k = l.k, s = l.s;
    f32 r0x = m.a * k + m.c * s, r0y = m.b * k + m.d * s;
    f32 r1x = m.c * k - m.a * s, r1y = m.d * k - m.b * s;
    if (l.shearX != 0.0f || l.shearY != 0.0f) {
        // Both sheared axes are computed from the unsheared pair before either is overwritten;
        // updating r0 in place would feed the changed axis into r1.
        const f32 h0x = r0x + r1x * l.shearY, h0y = r0y + r1y * l.shearY;
        const f32 h1x = r1x + r0x * l.shearX, h1y = r1y + r0y * l.shearX;
        r0x = h0x, r0y = h0y, r1x = h1x, r1y = h1y;
    }
    r.a = r0x * l.scaleX, r.b = r0y * l.scaleX;
    r.c = r1x * l.scaleY, r.d = r1y * l.scaleY;
    r.tx = tx, r.ty = ty;
    return r;
}

// Values repeat with periods 97, 13 and 31, so they vary without random numbers: i = 100 gives x =
// 3, y = 9 and rotation 0.007.
Local localOf(u32 i) {
    const f32 r = 0.001f * static_cast<f32>(i % 31);
    return Local{static_cast<f32>(i % 97), static_cast<f32>(i % 13), r, 1.0f, 1.0f, 0.0f, 0.0f, std::cos(r), std::sin(r)};
}

// Parents are stored before their children. The first tree's parent entries are -1, 0, 1, 1, 0, 4,
// 4, 0, 7, 7.
struct PlainScene {
    std::vector<i32> parent;
    std::vector<Local> local;
    std::vector<Affine> world;
    std::vector<u32> rootIndex;
    PlainScene() {
        u32 i = 0;
        for (u32 r = 0; r < roots; ++r) {
            const i32 root = static_cast<i32>(i);
            rootIndex.push_back(i);
            parent.push_back(-1), local.push_back(localOf(i++));
            for (u32 c = 0; c < childrenPerRoot; ++c) {
                const i32 child = static_cast<i32>(i);
                parent.push_back(root), local.push_back(localOf(i++));
                for (u32 g = 0; g < grandchildrenPerChild; ++g)
                    parent.push_back(child), local.push_back(localOf(i++));
            }
        }
        world.resize(local.size());
    }
    __attribute__((noinline)) void frame() {
        for (u32 r : rootIndex)
            local[r].x += step.x, local[r].y += step.y;
        const Affine identity;
        // One forward pass is enough because a parent's index is always lower than its child's, so
        // its world matrix is already this frame's.
        for (std::size_t i = 0; i < local.size(); ++i)
            world[i] = compose(parent[i] < 0 ? identity : world[static_cast<std::size_t>(parent[i])], local[i]);
    }
};

// Holds raw pointers to nodes in the engine's global storage. Construction and destruction both
// call Node::destroyAll, so two of these scenes can't be alive at once.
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
            const Local l = localOf(i++);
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
        // Settles the transforms and pending changes left by construction, so the first timed
        // frame doesn't pay for them.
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
        // Creation order visits parents before children here too; DoNotOptimize keeps the
        // otherwise unused result from being dropped.
        for (Node* node : all)
            benchmark::DoNotOptimize(node->worldTransform());
    }
    void frame() {
        move();
        recompute();
        Node::processPendingChanges();
    }
};

void MoveRootsFair(benchmark::State& state) {
    EngineScene engine;
    PlainScene plain;
    PairedTimes times;
    double moveSeconds = 0.0, allocationsPerFrame = 0.0;
    for (auto _ : state) {
        const int rounds = std::getenv("FAIR_ROUNDS") ? std::atoi(std::getenv("FAIR_ROUNDS")) : 15;
        times = pairedMedians([&] { engine.frame(); }, [&] { plain.frame(); }, rounds, 20);
        // The moves alone, each from a clean scene.
        std::vector<double> moves;
        for (int i = 0; i < 15; ++i) {
            const double start = threadSeconds();
            engine.move();
            moves.push_back(threadSeconds() - start);
            // Runs after the clock has been read, so it isn't part of the sample.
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
    // Seconds per frame become nanoseconds per node; the move below is divided by roots instead.
    state.counters["engine_ns_per_node"] = times.engine / nodeCount * 1e9;
    state.counters["plain_ns_per_node"] = times.reference / nodeCount * 1e9;
    state.counters["ratio"] = times.ratio();
    state.counters["move_ns_per_root"] = moveSeconds / roots * 1e9;
    state.counters["allocs_per_frame"] = allocationsPerFrame;
}

} // namespace fair
} // namespace

BENCHMARK(fair::MoveRootsFair)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace KestraneBench

namespace KestraneBench {
namespace {
// Adjacent steps share a clock reading, so the three intervals cover the frame without gaps. Each
// median is taken separately, so their sum need not equal the median of a whole frame.
void MoveRootsParts(benchmark::State& state) {
    using namespace fair;
    EngineScene engine;
    double move = 0, recompute = 0, pass = 0;
    for (auto _ : state) {
        std::vector<double> m, r, p;
        for (int i = 0; i < 200; ++i) {
            double t0 = threadSeconds();
            engine.move();
            double t1 = threadSeconds();
            engine.recompute();
            double t2 = threadSeconds();
            Node::processPendingChanges();
            double t3 = threadSeconds();
            m.push_back(t1 - t0), r.push_back(t2 - t1), p.push_back(t3 - t2);
        }
        move = median(m), recompute = median(r), pass = median(p);
    }
    // Divided by all nodes, not by roots: a 1 ms step over 10000 nodes reads as 100 ns. With ten
    // nodes per tree, this is a tenth of the per-root figure for the same time.
    state.counters["move_ns"] = move / nodeCount * 1e9;
    state.counters["recompute_ns"] = recompute / nodeCount * 1e9;
    state.counters["pass_ns"] = pass / nodeCount * 1e9;
}
} // namespace
BENCHMARK(MoveRootsParts)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace KestraneBench
