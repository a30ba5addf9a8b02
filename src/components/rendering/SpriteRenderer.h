#pragma once
// STAND-IN for the sprite renderers until the render components land: only
// the frame and texture setters that the sprite actions call. The real
// renderers select the frame in the texture's frame table and take the
// texture from the texture manager; this one only keeps the values.
#include "components/rendering/RenderBase2D.h"
#include "core/Symbol.h"

namespace TUL {

class SpriteRendererBase : public RenderBase2D {
    TUL_ABSTRACT_COMPONENT(SpriteRendererBase, RenderBase2D)
public:
    explicit SpriteRendererBase(const ComponentType* type) : RenderBase2D(type) {}

    // The setter of the "frame" property.
    virtual void setFrame(u32 frame) { m_frame = frame; }
    u32 frame() const { return m_frame; }
    // The setter of the "texture" property; applies the current frame again.
    void setTexture(Symbol name) {
        m_texture = name;
        setFrame(m_frame);
    }
    Symbol texture() const { return m_texture; }

protected:
    u32 m_frame = 0;
    Symbol m_texture;
};

class SpriteRenderer : public SpriteRendererBase {
    TUL_COMPONENT(SpriteRenderer, SpriteRendererBase)
public:
    SpriteRenderer() : SpriteRendererBase(&s_componentType) {}
};

} // namespace TUL
