#pragma once
// The two drawings of the wind streams of a GpuWindStreamsSimulation on the
// same node: GpuWindStreamsDraw draws each stream as a ribbon of
// controlPointCount segments, GpuWindStreamsParticleDraw each stream's
// particle as a small triangle. Both are one instanced draw a frame, one
// instance per stream; the vertex shader takes the stream's state from the
// simulation's state texture on unit 2 and bends the shape along the wind
// of the grid texture on unit 1. Their values come from the node's
// GpuWindStreamsConfigurator at every draw.
//
//   <GpuWindStreamsDraw linkedTextures="streams" safeFrame="1.2" />
#include <vector>
#include "components/fluid/LinkedTextureDrawing.h"
#include "memory/PoolHandle.h"

namespace TUL {

class GpuWindStreamsConfigurator;
class GpuWindStreamsSimulation;

// What both drawings share; each class names its shader, its uniforms and
// its shape.
class WindStreamsDrawing : public LinkedTextureDrawing {
public:
    enum class Kind { Ribbon, Particle };

    // Stage 2 also finds the node's simulation (and takes its stream count
    // as the draw's instance count) and configurator.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Reads the state texture the simulation's latest pass read.
    void preRender() override;
    // Builds the shape at the first draw after stage 2; nothing is queued
    // without a simulation on the node.
    void queueDraw(u32 phase) override;

    GpuWindStreamsSimulation* simulation() const;
    GpuWindStreamsConfigurator* configurator() const;
    u32 instanceCount() const { return drawEntry.instanceCount; }
    // The shape of the kind: the ribbon of `controlPoints` pairs and its
    // tip, or the one triangle; at depth z.
    static std::vector<V3f> shape(Kind kind, i32 controlPoints, f32 z);

protected:
    WindStreamsDrawing(const ComponentType* type, Kind kind);

    Kind m_kind;
    PoolHandle m_simulation;
    PoolHandle m_configurator;
    bool m_missingReported = false;
};

class GpuWindStreamsDraw : public WindStreamsDrawing {
    TUL_COMPONENT(GpuWindStreamsDraw, RenderBase2D)
public:
    struct Def : LinkedTextureDrawing::Def {};
    GpuWindStreamsDraw() : WindStreamsDrawing(&s_componentType, Kind::Ribbon) {}
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
};

class GpuWindStreamsParticleDraw : public WindStreamsDrawing {
    TUL_COMPONENT(GpuWindStreamsParticleDraw, RenderBase2D)
public:
    struct Def : LinkedTextureDrawing::Def {};
    GpuWindStreamsParticleDraw() : WindStreamsDrawing(&s_componentType, Kind::Particle) {}
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
};

} // namespace TUL
