#pragma once
// The base of the drawings that show a GPU simulation's state: the fluid
// drawing and the two wind-stream drawings. Each draws with its own
// shader, which reads the "noise" texture on unit 0 (through the sort
// key), the grid texture on unit 1 and one of the simulation's state
// textures, found by their linked-texture base name, on unit 2. What they
// share: the properties forceGridT, safeFrame and linkedTextures, the set-up
// of stage 3, the uniforms that place the grid, the texture bindings around
// the draw and the queueing of the shape; a class says which shader and
// material it draws with, which of the uniforms its shader gets, which
// state texture a draw reads and what shape it has.
#include <vector>
#include "components/fluid/ForceGridTexture.h"
#include "components/rendering/RenderBase2D.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"

namespace TUL {

class Shader;

class LinkedTextureDrawing : public RenderBase2D {
public:
    struct Def : RenderBase2D::Def {
        f32 forceGridT = 0.0f;
        f32 safeFrame = 1.2f;
        Symbol linkedTextures;
    };

    // Every uniform a drawing may upload; each class looks up only those
    // its shader gets (the others stay at -1 and are never sent).
    enum Uniform : u32 {
        ForceGridOffset, ForceGridCellsize, ForceGridT, Dt, StateTextureDim, ControlPointCount, VelocityFactor,
        StretchFactor, WindRange, StreamWidth, FadeFactor, ParticleScale, UniformCount
    };
    static const char* const uniformNames[UniformCount];
    static constexpr u32 uniformBit(Uniform uniform) { return 1u << uniform; }
    static constexpr u32 allUniforms = (1u << UniformCount) - 1;

    // Stage 0 forgets what an earlier use found; stage 2 takes the class's
    // material unless the current one has the class's shader; stage 3
    // acquires the grid texture, puts "noise" on the sort key and caches
    // the uniforms.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    void postRender(u64 sortKey) override;
    bool hooksDraw() const override { return true; }

    // The class's uniform locations from its material's shader, and the
    // material parameters that place the grid and name the units.
    virtual void initUniforms();
    // Phase 2048: the shape for all cameras, while the component is visible
    // and in view, and the shape has more than two vertices.
    virtual void queueDraw(u32 phase);
    void update(u32 phase) { queueDraw(phase); }

    Symbol linkedTextures() const { return m_linked.base(); }
    // Names the two state textures of the base; they are looked up by name at each draw.
    void setLinkedTextures(Symbol base) { m_linked.set(base); }
    V2f forceGridTextureSize() const { return m_gridTexture.textureSize; }
    V2f noiseTextureSize() const { return m_noiseTextureSize; }
    const std::vector<V3f>& vertices() const { return m_vertices; }
    i32 uniformLocation(u32 uniform) const { return uniform < UniformCount ? m_locations[uniform] : -1; }

    f32 forceGridT = 0.0f;
    f32 safeFrame = 1.2f;

protected:
    // shaderName / materialName: what stage 2 keeps and takes; uniforms: the
    // bits (uniformBit) of those the class's shader gets.
    LinkedTextureDrawing(const ComponentType* type, const char* shaderName, const char* materialName, u32 uniforms)
        : RenderBase2D(type), m_shaderName(shaderName), m_materialName(materialName), m_uniforms(uniforms) {}

    // Right before the draw: the grid offset from the own node, forceGridT
    // and the frame time.
    void uploadFrameUniforms() const;
    // The grid texture on unit 1 again (other effects, the fluid's passes
    // among them, bind unit 1 between two draws), state texture `index` on
    // unit 2 with its size, unit 0 active, blending on.
    void bindTextures(u32 index);
    // Sends a value when the class's shader has the uniform.
    void send(Uniform uniform, f32 value) const;
    void send(Uniform uniform, const V2f& value) const;
    const char* typeName() const;

    V2f m_noiseTextureSize{0.0f, 0.0f};
    ForceGridTexture m_gridTexture;
    i32 m_locations[UniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<V3f> m_vertices;
    LinkedTextures m_linked;

private:
    const char* m_shaderName;
    const char* m_materialName;
    u32 m_uniforms;
};

// The Def and component properties of a drawing, in the order all of them
// register them: "forceGridTextureSize" (component only, read-only), then
// "forceGridT", "safeFrame" and "linkedTextures".
void registerLinkedTextureDrawingProperties(const char* defOwner, const char* componentOwner);

} // namespace TUL
