#pragma once
// A small grid fluid solved on the graphics card once per drawn frame: a
// quantity ("smoke") in two buffers, an obstacle mask, a velocity field in
// two buffers and a vorticity field, six float render targets published
// under the linked-texture names "<base>_0" to "<base>_5". Every solver step
// is one quad drawn into one target with the one program of
// "fluidSimulationMaterial"; u_callFunction tells the shader which step:
//   0 copy a texture in (the logo, on the first frame), 10 add the splat,
//   50 vorticity, 60 vorticity confinement, 20 advect velocity,
//   30 advect the quantity.
// A splat of velocity and quantity circles through the field. The node
// sits over the level's force grid; the passes don't read the grid.
//
//   <GpuFluidSimulation solverFboDim="64 64" quantityFboDimScale="2" linkedTextures="fluid" />
#include <memory>
#include <vector>
#include "components/fluid/ForceGridTexture.h"
#include "components/rendering/RenderBase2D.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"

namespace TUL {

class Shader;
class Texture;

class GpuFluidSimulation : public RenderBase2D {
    TUL_COMPONENT(GpuFluidSimulation, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        bool debugRender = false;
        V2i solverFboDim{64, 64};
        i32 quantityFboDimScale = 1;
        Symbol linkedTextures;
    };

    // The roles of the six buffers; only V and V2 trade targets.
    enum Role : u32 { Q, Q2, O, V, V2, W, RoleCount };
    enum Uniform : u32 {
        FieldTex, SmokeDensityTex, ObstacleTex, PhiNHatTex, PhiN1HatTex, VorticityTex, InitialValueTex, BaseTex,
        CallFunction, VelocityToQuantityTcScale, VortConfinementScale, Dt, PosAndRadius, OldValScale, Val,
        ForceMode, TexSize, FieldTexStep, SmokeTexStep, UniformCount
    };
    static const char* const uniformNames[UniformCount];
    static constexpr const char* materialName = "fluidSimulationMaterial";
    // The solver's targets (16 bytes a texel) and the quantities', a scale
    // times larger a side, are made at once from the level's sizes: fluids
    // use 64 a side at a scale of 1 or 2, and these keep the largest pair
    // within a few hundred megabytes of GPU memory.
    static constexpr i32 maxSolverSide = 512;
    static constexpr i32 maxQuantityScale = 4;
    static constexpr const char* logoTextureName = "logoQuennelworks";

    GpuFluidSimulation() : RenderBase2D(&s_componentType) {}
    ~GpuFluidSimulation() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    void postRender(u64 sortKey) override;
    bool hooksDraw() const override { return true; }

    virtual void initUniforms();
    // Phase 2048: the on-screen quad is submitted every frame.
    virtual void queueDraw(u32 phase);
    void update(u32 phase) { queueDraw(phase); }

    V2i solverFboDim() const { return m_solverFboDim; }
    // Takes effect at the next setLinkedTextures or scale change.
    void setSolverFboDim(V2i dim) { m_solverFboDim = dim; }
    i32 quantityFboDimScale() const { return m_quantityFboDimScale; }
    void setQuantityFboDimScale(i32 scale);
    V2i quantitySize() const { return m_quantitySize; }
    // Makes the six targets of the base name (an earlier set is deleted
    // first) and draws the logo into the quantity on the next frame.
    void setLinkedTextures(Symbol base);
    Symbol linkedTextures() const { return m_linkedTextures; }
    V2f forceGridTextureSize() const { return m_gridTexture.textureSize; }

    i32 bufferIndex(Role role) const { return role < RoleCount ? m_bufferIndex[role] : -1; }
    RenderTarget* target(u32 index) const { return index < RoleCount ? m_targets[index].get() : nullptr; }
    V2i targetSize(u32 index) const { return index < RoleCount ? m_targetSizes[index] : V2i(0, 0); }
    FixedSymbol targetName(u32 index) const { return index < RoleCount ? m_targetNames[index] : FixedSymbol(); }
    bool firstFrame() const { return m_firstFrame; }
    i32 uniformLocation(u32 uniform) const { return uniform < UniformCount ? m_locations[uniform] : -1; }
    const std::vector<V3f>& vertices() const { return m_vertices; }
    static const RenderTarget::Rect& mainViewport();

    bool debugRender = false;

private:
    void buildQuad();
    void createQuadBuffer();
    void releaseTargets();
    // One solver step: bind the target, draw the quad, back to the window.
    void drawInto(Role role);
    void setFloat(Uniform u, f32 v) const;
    void setInt(Uniform u, i32 v) const;
    void setVec2(Uniform u, V2f v) const;
    void setVec3(Uniform u, V3f v) const;
    void setVec4(Uniform u, V4f v) const;
    void bindUnit(u32 unit, u32 texture) const;
    u32 textureOf(Role role) const;
    V2f stepOf(Role role) const;

    ForceGridTexture m_gridTexture;
    bool m_firstFrame = false;
    u32 m_drawIndex = 0;
    i32 m_bufferIndex[RoleCount] = {0, 1, 2, 3, 4, 5};
    i32 m_locations[UniformCount] = {};
    Shader* m_shader = nullptr;
    std::unique_ptr<GL::VertexBuffer> m_quadBuffer;
    i32 m_positionAttribute = -1;
    std::vector<V3f> m_vertices;
    std::unique_ptr<RenderTarget> m_targets[RoleCount];
    V2i m_targetSizes[RoleCount] = {};
    V2i m_solverFboDim{64, 64};
    V2i m_quantitySize{64, 64};
    i32 m_quantityFboDimScale = 1;
    Symbol m_linkedTextures;
    FixedSymbol m_targetNames[RoleCount];
};

} // namespace TUL
