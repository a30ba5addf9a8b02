#pragma once
// A path whose points are a sampled B-spline (all weights 1, a clamped
// uniform knot vector, so the curve starts at the first control point and
// ends at the last) through control points taken from one of two sources:
// - link points: the world positions of the nodes with a link-point
//   renderer in the path's subtree, gathered at stage 3 and followed every
//   frame (phase 512);
// - otherwise the points of the node's plain path, regenerated at stage 3
//   and after each "pathChanged" on the node.
// lod is the number of samples per control point; with lod 0 or 1 the
// path holds the control points themselves.
//
// Levels come from other players too, so a generation is bounded: at most
// maxSamples samples, and at most maxWork entries of the basis tables (a
// sample costs about (control points in reach + order) x order of them);
// a curve that asks for more gets fewer samples, with one log line.
#include <vector>
#include "components/motion/Path.h"
#include "memory/PoolHandle.h"

namespace TUL {

class NurbsPath : public Path {
    TUL_COMPONENT(NurbsPath, Path)
public:
    struct Def : Path::Def {
        u16 lod = 3;
        u8 degree = 3;
        bool useLinkpoints = true;
    };

    static constexpr u32 maxSamples = 16384;
    static constexpr u64 maxWork = u64(1) << 22;

    NurbsPath() : Path(&s_componentType) {}

    // Stage 1 forgets the sources and empties the points; stage 3 binds
    // the source and generates once.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // The generation, whatever the phase.
    void update(u32 phase) override;

    void onPathChanged(void* payload);
    // The B-spline basis function of the control point `index` and the
    // order at parameter t, over the knots of the current control points
    // (u(i) = min(max(i - degree, 0), n - degree)).
    f32 basis(i32 index, i32 order, f32 t) const;
    // The curve point at t: the control points weighted by their basis
    // values above 0.001, added to out. Only the control points whose basis
    // reaches t are weighed (the others' is exactly 0), their bases taken
    // from one shared table built as the recursion builds each of them.
    void evaluate(const V2fArray& control, V2f& out, f32 t);
    // The basis-table entries the last generation computed.
    u64 lastWork() const { return m_work; }

    u8 order() const { return m_order; }
    bool dirty() const { return m_dirty; }
    u32 linkCount() const { return static_cast<u32>(m_links.size()); }

    u16 lod = 3;
    // Takes effect as the order at the next stage 3.
    u8 degree = 3;
    bool useLinkpoints = true;

private:
    f32 knot(i32 index) const;
    // Samples the curve into the points.
    void generate(const V2fArray& control);

    u8 m_order = 4;
    bool m_dirty = true;
    bool m_hasControlPath = false;
    PoolHandle m_controlPath;
    std::vector<PoolHandle> m_links;
    // The number of control points the knots are laid over.
    i32 m_controlCount = 0;
    // Scratch rows of the basis computation.
    mutable std::vector<f32> m_row;
    u64 m_work = 0;
    // The log line about a curve cut down is written once.
    bool m_reportedCut = false;
};

} // namespace TUL
