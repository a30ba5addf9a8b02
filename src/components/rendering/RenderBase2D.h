#pragma once
// STAND-IN for the base of the 2D renderers until the render components
// land: the blend colours, the visibility flag, the depth inside the layer,
// and the copies of the node's layer and world transform that the
// component manager refreshes every frame.
#include "components/motion/Spatial2d.h"
#include "core/MathTypes.h"
#include "graphics/Renderer2D.h"
#include "utils/MathUtils.h"

namespace TUL {

class RenderBase2D : public Spatial2d {
    TUL_ABSTRACT_COMPONENT(RenderBase2D, Spatial2d)
public:
    explicit RenderBase2D(const ComponentType* type);

    color4f blendColor() const { return m_blendColor; }
    // The current colour only.
    void setBlendColor(const color4f& color) { m_blendColor = color; }
    void setAlpha(f32 alpha) { m_blendColor.a = alpha; }
    f32 alpha() const { return m_blendColor.a; }
    // The saved and the current colour.
    void setSavedBlendColor(const color4f& color) {
        m_savedBlendColor = color;
        m_blendColor = color;
    }
    color4f savedBlendColor() const { return m_savedBlendColor; }
    bool isVisible() const { return visible; }
    void setVisible(bool value) { visible = value; }
    f32 layerZ() const { return m_layerZ; }
    // Stores the depth inside the layer and sends the node event
    // "depthChanged".
    void setLayerZ(f32 z);
    // Copies the node's layer and, when useNodeTransform is set, its world
    // transform (else the identity) into the queue entry.
    void refreshRenderTransform();

    bool visible = true;
    bool useNodeTransform = true;
    RenderQueueEntry renderEntry;

    // Around each of the component's draws, on the program in use.
    virtual void preRender() {}
    virtual void postRender(u64 /*sortKey*/) {}
    // What the renderer sends as u_id: the lower half of the component's
    // pool handle.
    u32 drawId() const;

protected:
    color4f m_blendColor{1.0f, 1.0f, 1.0f, 1.0f};
    color4f m_savedBlendColor{1.0f, 1.0f, 1.0f, 1.0f};
    f32 m_layerZ = 0.0f;
};

} // namespace TUL
