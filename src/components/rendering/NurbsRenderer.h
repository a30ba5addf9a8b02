#pragma once
// A smooth curve through the editor's link points: a uniform B-spline of a
// chosen degree over a clamped knot vector, whose control points are the
// nodes carrying a LinkPointRenderer in this node's subtree (gathered when
// the scene is complete). Drawn `lod` samples per control point, as a line
// strip or as a band of width `fillDistance` along the chord's normal.
#include <vector>
#include "components/rendering/RenderBase2D.h"
#include "memory/PoolHandle.h"

namespace TUL {

class NurbsRenderer : public RenderBase2D {
    TUL_COMPONENT(NurbsRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        u16 lod = 3;
        u8 degree = 3;
        bool drawFilledRect = true;
        bool fillCentered = true;
        f32 fillDistance = 10.0f;
    };

    NurbsRenderer() : RenderBase2D(&s_componentType) {}

    // Stage 1: triangle strip for a band, else line strip; stage 3: the
    // order and the control nodes.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 2048: reads the control nodes' positions, samples the curve and
    // submits it.
    void update(u32 phase);

    // Knot j of the clamped uniform knot vector of the current control
    // points: j - degree, held within 0 and n - degree.
    f32 knot(i32 j) const;
    // The basis function N(i, k, t) by the Cox-de Boor recursion (2^k calls).
    f32 basis(i32 i, i32 k, f32 t) const;
    // Adds the curve point at t to `point`; weights of 0.001 or less are
    // left out. Evaluates every basis function of the order once, in a
    // table, with the recursion's arithmetic.
    void evaluate(V2f& point, f32 t);

    const std::vector<V2f>& controlPoints() const { return m_controlPoints; }
    const std::vector<V2f>& samples() const { return m_samples; }
    u32 controlNodeCount() const { return static_cast<u32>(m_controlNodes.size()); }
    u32 order() const { return m_order; }

    // The curve is sampled again every frame, each sample weighing every
    // control point at every order: a few samples per control point draw
    // it smooth, and 65535 of them (from "-1") would take a frame's time
    // many times over.
    static constexpr u16 maxLod = 64;

    u16 lod = 3;
    u8 degree = 3;
    bool drawFilledRect = true;
    bool fillCentered = true;
    f32 fillDistance = 10.0f;

private:
    // The degree of the current knot vector and the control points' count.
    i32 curveDegree() const { return static_cast<i32>(m_order) - 1; }

    // degree + 1; wider than the 8-bit degree, which may be 255.
    u32 m_order = 4;
    std::vector<PoolHandle> m_controlNodes;
    std::vector<V2f> m_controlPoints;
    std::vector<V2f> m_samples;
    std::vector<f32> m_basisTable;
};

} // namespace TUL
