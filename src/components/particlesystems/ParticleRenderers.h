#pragma once
// The renderers of a CPU particle system on the same node. Once a frame,
// after the system and its affectors, each turns the live particles into
// vertices in the render manager's shared batches:
//   ParticleRenderer          one textured quad per particle (a frame of
//                             the texture each, by the particle's frame);
//   RibbonParticleRenderer    one textured strip through the particles in
//                             spawn order (a trail);
//   TriangleParticleRenderer  one flat-coloured triangle per particle,
//                             filled or outlined, shaped by a path.
// The textured two write 9 floats a vertex (x, y, z, u, v, r, g, b, a), the
// triangles 7 (x, y, z, r, g, b, a); a material of another format draws
// nothing (one log line). A renderer whose system is missing or gone draws
// nothing.
#include <vector>
#include "components/rendering/RenderBase2D.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class ParticleSystem;
class Texture;

class ParticleRendererBase : public RenderBase2D {
    TUL_ABSTRACT_COMPONENT(ParticleRendererBase, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        // Instance name of the node's system to draw; empty = the first.
        Symbol system;
        bool sorted = false;
    };

    explicit ParticleRendererBase(const ComponentType* type) : RenderBase2D(type) {}

    // Stage 0 forgets the system; 2 binds it by name; 3 moves the renderer
    // to the blended pass.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The name, and once the renderer is bound to its siblings the node's
    // system of that name (derived classes too); the size follows it.
    void setSystem(Symbol name);
    Symbol system() const { return m_systemName; }
    // The renderer takes the bound system's size.
    virtual void fitToSystem();
    // The bound system while it lives; null otherwise.
    ParticleSystem* boundSystem() const;

    // Stored and saved; the drawing doesn't read it.
    bool sorted = false;

protected:
    void applyParticleRendererDef(const Def& def);
    // The system when this frame draws anything: visible, a live system
    // with particles, and a material of the renderer's vertex format.
    ParticleSystem* systemToDraw(u32 floatsPerVertex);
    // World-space particles are drawn without the node's transform, local
    // ones with it.
    void followParticleSpace(const ParticleSystem& system);
    // Turns an offset by the particle's rotation in degrees.
    static V2f turned(V2f offset, f32 degrees);

    PoolHandle m_system;
    Symbol m_systemName;
};

class TexturedParticleRenderer : public ParticleRendererBase {
    TUL_ABSTRACT_COMPONENT(TexturedParticleRenderer, ParticleRendererBase)
public:
    struct Def : ParticleRendererBase::Def {
        Symbol texture = FixedSymbol("defaultTexture");
    };

    explicit TexturedParticleRenderer(const ComponentType* type) : ParticleRendererBase(type) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The texture of that name (the manager's default for an unknown one)
    // into the sort key.
    virtual void setTexture(Symbol name);
    Symbol textureName() const;
    Texture* texture() const { return m_texture; }

    static constexpr u32 stride = 9;

protected:
    void applyTexturedDef(const Def& def);
    // "particles" unless a material of this format other than the default
    // one is set.
    void chooseMaterial();
    static f32* writeVertex(f32* out, V2f position, f32 z, f32 u, f32 v, const color4f& colour);

    Texture* m_texture = nullptr;
};

class TriangleParticleRenderer : public ParticleRendererBase {
    TUL_COMPONENT(TriangleParticleRenderer, ParticleRendererBase)
public:
    struct Def : ParticleRendererBase::Def {
        bool rotate = false;
        // Full path of the node whose path gives the triangle; empty or
        // unknown: the renderer's own node.
        Symbol shapeNode;
        bool outline = false;
        bool transparent = false;
    };

    TriangleParticleRenderer() : ParticleRendererBase(&s_componentType) {}

    // Stage 1 sets the primitive and the material; stage 2 loads the shape.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    bool transparent() const override;
    void setTransparent(bool transparent) override;

    void setShapeNode(Symbol path);
    Symbol shapeNode() const { return m_shapeNode; }
    void setOutline(bool outline);
    bool outline() const { return m_outline; }
    // The corners become the first three points of the shape node's path
    // when it has more than two; otherwise they stay.
    void loadShape();

    // Phase 2048: three vertices a particle, or six as lines.
    void update(u32 phase);

    static constexpr u32 stride = 7;

    bool rotate = false;
    // The triangle in particle units, scaled by each particle's scale.
    V2f corners[3] = {V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)};

private:
    Symbol m_shapeNode;
    bool m_outline = false;
};

class RibbonParticleRenderer : public TexturedParticleRenderer {
    TUL_COMPONENT(RibbonParticleRenderer, TexturedParticleRenderer)
public:
    struct Def : TexturedParticleRenderer::Def {};

    RibbonParticleRenderer() : TexturedParticleRenderer(&s_componentType) {}

    // Stage 4 has the system keep its particles in spawn order.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 2048: two vertices for each particle of the spawn-order chain
    // but the newest; nothing for fewer than three.
    void update(u32 phase);
};

class ParticleRenderer : public TexturedParticleRenderer {
    TUL_COMPONENT(ParticleRenderer, TexturedParticleRenderer)
public:
    struct Def : TexturedParticleRenderer::Def {
        bool rotate = false;
    };

    ParticleRenderer() : TexturedParticleRenderer(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Also rebuilds the frame table from the new texture's frames.
    void setTexture(Symbol name) override;

    // Phase 2048: six vertices a particle.
    void update(u32 phase);

    // The table row a particle frame reads: its whole part, kept inside the
    // table (level data can set any frame).
    u32 frameRow(f32 frame) const;

    // Frames of the texture (0 for one without frames, which the table
    // covers with its whole rectangle).
    u32 frameCount = 0;
    // Per table row the texture coordinates of the quad's six vertices.
    std::vector<f32> frameUVs;
    bool rotate = false;

private:
    void buildFrameTable();
};

} // namespace TUL
