#pragma once
// The base of every component that draws: the material (and an optional
// private copy of it), the draw record with its sort key, draw colour and
// transform, the depth inside the node's layer and the flags that decide
// whether and for which cameras the component is drawn.
//
// A concrete renderer fills its vertices and, in its update phase, hands
// them with `drawEntry` and `cameraMask()` to the render manager:
//
//   const u32 mask = cameraMask();
//   if (mask != 0)
//       RenderManager::instance().addVertices(mask, drawEntry, vertices, 4);
//
// The layer field of the sort key and the draw record's transform are
// written by the per-frame node pass (refreshRenderTransform), never by the
// renderer itself.
#include <string>
#include "components/motion/Spatial2d.h"
#include "core/Node.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "graphics/Renderer2D.h"
#include "utils/MathUtils.h"

namespace TUL {

class Material;
class Shader;

class RenderBase2D : public Spatial2d {
    TUL_ABSTRACT_COMPONENT(RenderBase2D, Spatial2d)
public:
    struct Def : Spatial2d::Def {
        f32 layerZ = 8.0f;
        bool visible = true;
        Symbol material = FixedSymbol("defaultMaterial");
        bool useNodeTransform = true;
        color4f blendColor{1.0f, 1.0f, 1.0f, 1.0f};
        bool needsCamera = true;
    };

    explicit RenderBase2D(const ComponentType* type);

    // Stage 0 forgets the materials and resets the draw record; stage 2
    // makes the node's subtree blendable when the draw colour is see-through.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Drops the private material, then the component's own release.
    void release() override;
    // Switching a renderer back on invalidates its node's transform, so the
    // next refresh rewrites a draw record that went stale while it was off.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Called by the renderer around the draw of an entry whose owner is this
    // component. A class that overrides either also overrides hooksDraw:
    // the renderer calls them only for owners that say so, and draws of
    // owners that don't may go out joined with their neighbours.
    virtual void preRender() {}
    virtual void postRender(u64 /*sortKey*/) {}
    virtual bool hooksDraw() const { return false; }
    // Sort-key field 5: the entry is drawn in the blended pass.
    virtual bool transparent() const;
    virtual void setTransparent(bool transparent);

    f32 layerZ() const { return m_layerZ; }
    // Stores the depth and sends the node event "depthChanged" at once.
    void setLayerZ(f32 z);
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // The name of the base material (not of a private instance).
    Symbol material() const;
    // Looks the material up (the manager's default for an unknown name),
    // drops a private instance and writes the material into the sort key.
    // The empty name changes nothing.
    void setMaterial(Symbol name);
    // The base material, the private instance, and the one draws use.
    Material* baseMaterial() const { return m_material; }
    Material* materialInstance() const { return m_materialInstance; }
    Material* drawMaterial() const { return m_materialInstance ? m_materialInstance : m_material; }
    // The shader of the material draws use; null without one.
    Shader* drawShader() const;
    // A private copy of the base material, named "<material>.<node path>.<slot>",
    // put into the sort key; null without a base material or a free id.
    Material* createMaterialInstance();
    void releaseMaterialInstance();
    // The instance name createMaterialInstance uses.
    std::string materialInstanceName() const;

    bool useNodeTransform() const { return m_useNodeTransform; }
    void setUseNodeTransform(bool use);

    // The draw colour (what the shader gets as u_blendcolor).
    color4f blendColor() const { return drawEntry.colour; }
    // The draw colour only: effects and actions, which later return to the
    // saved colour.
    void setBlendColor(const color4f& color) { drawEntry.colour = color; }
    // The saved and the draw colour.
    void setSavedBlendColor(const color4f& color);
    color4f savedBlendColor() const { return m_savedBlendColor; }
    f32 alpha() const { return drawEntry.colour.a; }
    void setAlpha(f32 alpha) { drawEntry.colour.a = alpha; }

    // The cameras that see the node, one bit per camera index (mod 32): 0
    // when not visible, every bit (RenderManager::allCameras) in screen
    // space or without needsCamera. Inline: every drawn renderer asks it
    // every frame.
    [[gnu::always_inline]] u32 cameraMask() const {
        if (!m_visible || !m_node)
            return 0;
        if (!needsCamera || m_node->isInScreenSpace())
            return ~0u;
        return m_node->visibleCameraMask(true);
    }
    // The same with every camera's view grown by (viewScale - 1) / 2 of its
    // size on each side.
    u32 cameraMask(f32 viewScale) const;

    // Asks for what the camera test reads of the node (its entries in the
    // node's slot tables: a steady frame's test never reads the record).
    // The component pools call it a few renderers ahead of the one they
    // update, so the entries have arrived by its update.
    void prefetchNode() const;

    // The per-frame node pass: the node's layer into the sort key and its
    // world transform (or the identity) into the draw record.
    void refreshRenderTransform();
    // What the renderer sends as u_id: the lower half of the pool handle.
    u32 drawId() const;

    // Vertices are handed over only in the format they were built in: the
    // render manager copies count x the key's floats per vertex, so a
    // material set later (or the default a missing name falls back to) with
    // another format would have it read past the renderer's array or in the
    // wrong layout. True when the key's vertex stride is floatsPerVertex;
    // otherwise false and one log line per renderer and material.
    bool keyHasVertexFormat(u32 floatsPerVertex) {
        return Renderer2D::vertexStride(drawEntry.sortKey) == floatsPerVertex || reportVertexFormat(floatsPerVertex);
    }

protected:
    // Ahead of the draw record: it fills the four bytes the spatial base
    // leaves before the record's eight-byte alignment.
    f32 m_layerZ = 8.0f;

public:
    RenderQueueEntry drawEntry;

protected:
    // Applies the render base's fields of a Def in their order (the
    // component's name and activation first), without re-initialising.
    void applyRenderDef(const Def& def);
    // The material into the sort key and its vertex batch created.
    void applyMaterialToKey(const Material* material);
    // keyHasVertexFormat's answer for a key of another format: the log line
    // (once per material), then false.
    bool reportVertexFormat(u32 floatsPerVertex);

    Material* m_material = nullptr;
    Material* m_materialInstance = nullptr;
    // The name asked for, kept for writing when no material could be had.
    Symbol m_materialName;
    color4f m_savedBlendColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_visible = true;
    bool m_useNodeTransform = true;
    // The material id of the last format mismatch logged (+1; 0 for none).
    u32 m_formatWarnedMaterial = 0;

public:
    // The draw index the render manager gave the renderer's last
    // submission, so a render clone can queue exactly those vertices again
    // in the same frame. Renderers note it as they submit; a clone forgets
    // it early in each frame, so an index left from an earlier frame (whose
    // batch now holds other renderers' vertices) is never taken.
    static constexpr u32 noDraw = 0xFFFFFFFFu;
    // inWorld: the vertices were handed over already moved by the draw
    // record's transform (and queued with the identity).
    // Each field is written only when it changes: a steady scene's draws
    // keep their indices from frame to frame, and so the renderer's line
    // stays clean (a line written every frame goes back to memory every
    // frame as well).
    void noteDraw(u32 drawIndex, bool inWorld = false) {
        if (m_lastDrawIndex != drawIndex)
            m_lastDrawIndex = drawIndex;
        if (m_lastDrawInWorld != inWorld)
            m_lastDrawInWorld = inWorld;
    }
    void forgetLastDraw() { m_lastDrawIndex = noDraw; }
    u32 lastDrawIndex() const { return m_lastDrawIndex; }
    bool lastDrawInWorld() const { return m_lastDrawIndex != noDraw && m_lastDrawInWorld; }

    // Renderers that can hand over their vertices already moved by their
    // transform (sprites, so that many of them go out as one draw call) keep
    // them in their own space once asked to: a render clone draws its
    // source's vertices under its own transform, and a shader may read the
    // positions in the renderer's own space (the gradient's). Until the
    // component is reused.
    void keepLocalVertices() { m_keepLocalVertices = true; }
    bool keepsLocalVertices() const { return m_keepLocalVertices; }

private:
    u32 m_lastDrawIndex = noDraw;
    bool m_lastDrawInWorld = false;
    bool m_keepLocalVertices = false;

public:
    // Off: the node counts as seen by every camera. (Stands here, among the
    // other small fields, so that no padding follows the draw record.)
    bool needsCamera = true;
};

} // namespace TUL
