#pragma once
// The values one node's wind streams share: the simulation and both
// drawings of the node read them at every draw, so one edit (in the level
// or live in the editor) reaches all three shaders on the next frame. It
// does nothing of its own.
//
//   <GpuWindStreamsConfigurator velocityFactor="1.2" controlPointCount="20" />
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class GpuWindStreamsConfigurator : public Component {
    TUL_COMPONENT(GpuWindStreamsConfigurator, Component)
public:
    struct Def : Component::Def {
        f32 velocityFactor = 1.2f;
        f32 stretchFactor = 1.2f;
        V2f windRange{1.0f, 9.0f};
        u32 controlPointCount = 20;
        f32 streamWidth = 1.0f;
        f32 particleScale = 0.1f;
        f32 fadeFactor = 0.1f;
    };

    // Each ribbon is drawn with two vertices per control point, and the
    // simulation's shader steps through them for every stream each frame:
    // ribbons of a few dozen points look smooth, and a count from a level
    // beyond this (4294967295 from "-1") would stall the GPU.
    static constexpr u32 maxControlPoints = 1024;

    GpuWindStreamsConfigurator() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // The values of a configurator, or the defaults without one: the
    // consumers keep no fallback of their own.
    static Def valuesOf(const GpuWindStreamsConfigurator* configurator);

    f32 velocityFactor = 1.2f;
    f32 stretchFactor = 1.2f;
    u32 controlPointCount = 20;
    f32 streamWidth = 1.0f;
    f32 particleScale = 0.1f;
    f32 fadeFactor = 0.1f;
    V2f windRange{1.0f, 9.0f};
};

} // namespace TUL
