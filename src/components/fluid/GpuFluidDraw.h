#pragma once
// Draws a fluid or wind state on the graphics card with the shader of
// "psFluidDrawMaterial": the "noise" texture on unit 0, the grid texture on
// unit 1 and a simulation's state texture, found by its linked-texture
// base name, on unit 2, reading index 0 and 1 on alternate frames. It has
// no shape of its own: its vertex list starts empty and nothing fills it,
// so it queues nothing until three vertices are there.
//
//   <GpuFluidDraw linkedTextures="fluid" forceGridT="0.5" />
#include <vector>
#include "components/fluid/ForceGridTexture.h"
#include "components/rendering/RenderBase2D.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"

namespace TUL {

class Shader;

class GpuFluidDraw : public RenderBase2D {
    TUL_COMPONENT(GpuFluidDraw, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        f32 forceGridT = 0.0f;
        f32 safeFrame = 1.2f;
        Symbol linkedTextures;
    };

    enum Uniform : u32 {
        ForceGridOffset, ForceGridCellsize, ForceGridT, StateTextureDim, Dt, ControlPointCount, VelocityFactor,
        StretchFactor, WindRange, StreamWidth, FadeFactor, UniformCount
    };
    static const char* const uniformNames[UniformCount];

    GpuFluidDraw() : RenderBase2D(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    void postRender(u64 sortKey) override;
    bool hooksDraw() const override { return true; }

    virtual void initUniforms();
    virtual void queueDraw(u32 phase);
    void update(u32 phase) { queueDraw(phase); }

    Symbol linkedTextures() const { return m_linked.base(); }
    void setLinkedTextures(Symbol base) { m_linked.set(base); }
    V2f forceGridTextureSize() const { return m_gridTexture.textureSize; }
    u8 currentIndex() const { return m_currentIndex; }
    u8 previousIndex() const { return m_previousIndex; }
    const std::vector<f32>& vertices() const { return m_vertices; }
    i32 uniformLocation(u32 uniform) const { return uniform < UniformCount ? m_locations[uniform] : -1; }

    f32 forceGridT = 0.0f;
    f32 safeFrame = 1.2f;

private:
    Shader* drawShader() const;

    V2f m_noiseTextureDim{0.0f, 0.0f};
    ForceGridTexture m_gridTexture;
    i32 m_locations[UniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<f32> m_vertices;
    LinkedTextures m_linked;
    u8 m_currentIndex = 1;
    u8 m_previousIndex = 0;
};

} // namespace TUL
