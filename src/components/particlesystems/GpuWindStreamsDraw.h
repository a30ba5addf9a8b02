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
#include "components/fluid/ForceGridTexture.h"
#include "components/rendering/RenderBase2D.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class GpuWindStreamsConfigurator;
class GpuWindStreamsSimulation;
class Shader;

// What both drawings share; each class names its shader, its uniforms and
// its shape.
class WindStreamsDrawing : public RenderBase2D {
public:
    struct Def : RenderBase2D::Def {
        f32 forceGridT = 0.0f;
        f32 safeFrame = 1.2f;
        Symbol linkedTextures;
    };

    enum class Kind { Ribbon, Particle };
    // Every uniform either class uploads; each looks up only its own.
    enum Uniform : u32 {
        ForceGridOffset, ForceGridCellsize, ForceGridT, Dt, StateTextureDim, ControlPointCount, VelocityFactor,
        StretchFactor, WindRange, StreamWidth, FadeFactor, ParticleScale, UniformCount
    };
    static const char* const uniformNames[UniformCount];

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void preRender() override;
    void postRender(u64 sortKey) override;
    bool hooksDraw() const override { return true; }

    virtual void initUniforms();
    // Phase 2048: queues the shape for all cameras while the component is
    // in view and visible.
    virtual void queueDraw(u32 phase);
    void update(u32 phase) { queueDraw(phase); }

    Symbol linkedTextures() const { return m_linked.base(); }
    void setLinkedTextures(Symbol base) { m_linked.set(base); }
    V2f forceGridTextureSize() const { return m_gridTexture.textureSize; }
    V2f noiseTextureSize() const { return m_noiseTextureSize; }
    const std::vector<V3f>& vertices() const { return m_vertices; }
    i32 uniformLocation(u32 uniform) const { return uniform < UniformCount ? m_locations[uniform] : -1; }
    GpuWindStreamsSimulation* simulation() const;
    GpuWindStreamsConfigurator* configurator() const;
    u32 instanceCount() const { return drawEntry.instanceCount; }
    // The shape of the kind: the ribbon of `controlPoints` pairs and its
    // tip, or the one triangle; at depth z.
    static std::vector<V3f> shape(Kind kind, i32 controlPoints, f32 z);

    f32 forceGridT = 0.0f;
    f32 safeFrame = 1.2f;

protected:
    WindStreamsDrawing(const ComponentType* type, Kind kind) : RenderBase2D(type), m_kind(kind) {}
    void applyDrawingDef(const Def& def);
    void writeDrawingDef(Def& def) const;
    Shader* drawShader() const;
    const char* shaderName() const;
    const char* materialName() const;
    const char* typeName() const;

    Kind m_kind;
    V2f m_noiseTextureSize{0.0f, 0.0f};
    ForceGridTexture m_gridTexture;
    PoolHandle m_simulation;
    PoolHandle m_configurator;
    i32 m_locations[UniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<V3f> m_vertices;
    LinkedTextures m_linked;
    bool m_missingReported = false;
};

class GpuWindStreamsDraw : public WindStreamsDrawing {
    TUL_COMPONENT(GpuWindStreamsDraw, RenderBase2D)
public:
    struct Def : WindStreamsDrawing::Def {};
    GpuWindStreamsDraw() : WindStreamsDrawing(&s_componentType, Kind::Ribbon) {}
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
};

class GpuWindStreamsParticleDraw : public WindStreamsDrawing {
    TUL_COMPONENT(GpuWindStreamsParticleDraw, RenderBase2D)
public:
    struct Def : WindStreamsDrawing::Def {};
    GpuWindStreamsParticleDraw() : WindStreamsDrawing(&s_componentType, Kind::Particle) {}
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
};

} // namespace TUL
