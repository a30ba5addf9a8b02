#pragma once
// Particle effects that live on the graphics card alone. The component
// keeps no particles: every frame it queues one instanced draw of a small
// emitter shape (a triangle, or the triangles of a path on its shape
// node), one instance per particle, and its material's shaders work each
// particle out from the instance index, the time since the effect started,
// the "noise" texture and the parameters uploaded here.
//
//   <GpuParticleSystem material="psStatelessOverlay" instanceCount="2000"
//                      lifetimeRange="1 2" velocityRange="-1 1 2 4" />
//
// Loaded while the render-to-soup switch is on, the shape is stored once in
// the static vertex batch and each frame only submits it again; created in
// a running level, it sends its vertices every frame.
#include <vector>
#include "components/rendering/RenderBase2D.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"

namespace TUL {

class Material;
class Shader;
class Texture;

class GpuParticleSystem : public RenderBase2D {
    TUL_COMPONENT(GpuParticleSystem, RenderBase2D)
public:
    // Every particle is one instance of the shape, drawn every frame: effects
    // use hundreds to tens of thousands, and a count from a level past this
    // ("-1" is 4294967295) would stall the GPU.
    static constexpr u32 maxInstances = 1000000;

    struct Def : RenderBase2D::Def {
        Symbol shapeNode;
        u32 instanceCount = 100;
        f32 safeFrame = 1.2f;
        V2f angularRangeRad{0.0f, 0.0f};
        V2f angularVelocityRangeRad{0.0f, 0.0f};
        f32 duration = -1.0f;
        f32 emissionRate = 100.0f;
        V2f excentricityRange{0.0f, 0.0f};
        V2f force{0.0f, -0.981f};
        V2f lifetimeRange{1.0f, 1.0f};
        f32 mass = 1.0f;
        V2f scaleRange{1.0f, 1.0f};
        V2f targetScaleRange{0.0f, 0.0f};
        V4f velocityRange{0.0f, 0.0f, 0.0f, 0.0f};
        bool centrifugal = false;
        f32 colorVariation = 0.0f;
        bool fadeOut = false;
        bool reverse = false;
    };

    // The uniforms every draw sends, in the order they go out.
    enum Uniform : u32 {
        AngularVelocityRangeRad, Duration, EmissionRate, ExcentricityRange, Force, LifetimeRange, Mass,
        ScaleRange, TargetScaleRange, SpawnPosRange, SpawnTime, VelocityRange, ParticlesInSystem,
        AngularRangeRad, Centrifugal, ColorVariation, FadeOut, Reverse, UniformCount
    };
    static const char* const uniformNames[UniformCount];

    GpuParticleSystem() : GpuParticleSystem(&s_componentType) {}

    // Stage 1 decides on the soup, stage 2 on the material, stage 3 binds
    // the noise texture, restarts, looks the uniforms up, builds the shape
    // and follows the node's depth and path.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Switching on restarts the effect from its beginning.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The parameters to the shader in use, just before the draw.
    void preRender() override;
    bool hooksDraw() const override { return true; }

    // Looks up the uniform locations in the shader of the current material
    // and writes the material parameter "u_noiseTextureDim". Run at stage 3,
    // and again when the material changes later.
    virtual void initUniforms();
    // Phase 2048: the frame's draw.
    virtual void queueDraw(u32 phase);
    void update(u32 phase) { queueDraw(phase); }

    // The emitter shape at the component's depth. Once the level runs, a
    // shape stored in the static batch stays as it is.
    void rebuildGeometry();
    // spawnTime = now: the shaders start the effect over.
    void restart();
    void reset() { restart(); }

    Symbol shapeNode() const { return m_shapeNode; }
    void setShapeNode(Symbol name);
    u32 instanceCount() const { return drawEntry.instanceCount; }
    // Past maxInstances a count is reported and the default taken.
    void setInstanceCount(u32 count);
    f32 emissionRate() const { return emissionRateValue; }
    void setSavedEmissionRate(f32 rate) {
        emissionRateValue = rate;
        savedEmissionRate = rate;
    }

    bool useSoup() const { return m_useSoup; }
    u32 soupDrawIndex() const { return m_soupDrawIndex; }
    const std::vector<V3f>& vertices() const { return m_vertices; }
    i32 uniformLocation(u32 uniform) const { return uniform < UniformCount ? m_locations[uniform] : -1; }
    V2f noiseTextureSize() const { return m_noiseTextureSize; }
    // The material names the effects may draw with; any other becomes
    // "psStateless" at stage 2.
    static bool isStatelessMaterial(Symbol name);
    // Whether stage 2 keeps the current material: one of those names here;
    // a class with a shader of its own widens it.
    virtual bool keepsMaterial() const { return isStatelessMaterial(material()); }

    // The location of a uniform in the shader's parameter list; -1 when the
    // shader doesn't declare it (it is then never sent).
    static i32 parameterLocation(const Shader* shader, const char* name);
    // Writes a value into a material parameter when the material has it
    // and it is of the value's kind (an integer may go to either integer
    // kind or to a float); nothing without a material.
    static void setMaterialParameter(Material* material, const char* name, const V2f& value);
    static void setMaterialParameter(Material* material, const char* name, f32 value);
    static void setMaterialParameter(Material* material, const char* name, i32 value);
    // The same into the draw material.
    void setMaterialParameter(const char* name, const V2f& value) { setMaterialParameter(drawMaterial(), name, value); }
    void setMaterialParameter(const char* name, f32 value) { setMaterialParameter(drawMaterial(), name, value); }
    void setMaterialParameter(const char* name, i32 value) { setMaterialParameter(drawMaterial(), name, value); }

    // Written directly by their properties: a change shows at the next draw.
    f32 safeFrame = 1.2f;
    V2f angularRangeRad{0.0f, 0.0f};
    V2f angularVelocityRangeRad{0.0f, 0.0f};
    f32 duration = -1.0f;
    f32 emissionRateValue = 100.0f;
    f32 savedEmissionRate = 100.0f;
    V2f excentricityRange{0.0f, 0.0f};
    V2f force{0.0f, -0.981f};
    V2f lifetimeRange{1.0f, 1.0f};
    f32 mass = 1.0f;
    V2f scaleRange{1.0f, 1.0f};
    V2f targetScaleRange{0.0f, 0.0f};
    f32 spawnTime = 0.0f;
    V4f velocityRange{0.0f, 0.0f, 0.0f, 0.0f};
    bool centrifugal = false;
    f32 colorVariation = 0.0f;
    bool fadeOut = false;
    bool reverse = false;

protected:
    explicit GpuParticleSystem(const ComponentType* type) : RenderBase2D(type) {}

    // The Def's fields in their order (render base first), without stages.
    void applyParticleDef(const Def& def);
    // The locations were looked up in this material's shader; another
    // material needs them again.
    const void* m_uniformMaterial = nullptr;
    void refreshUniformsIfMaterialChanged();

    std::vector<V3f> m_vertices;
    Symbol m_shapeNode;
    bool m_useSoup = false;
    u32 m_soupDrawIndex = 0;
    i32 m_locations[UniformCount] = {};
    V2f m_noiseTextureSize{0.0f, 0.0f};
    bool m_noiseReported = false;

private:
    void onGeometryEvent(void* payload);
};

} // namespace TUL
