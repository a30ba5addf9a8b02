#include "components/rendering/SpriteRenderer.h"
#include "graphics/Renderer2D.h"

#include <cfloat>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "resources/Material.h"
#include "resources/TextureManager.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(SpriteRendererBase)
TUL_REGISTER_COMPONENT(SpriteRenderer, UpdatePhase::FrameRender)

namespace {
// Floats per vertex of a sprite's quad: position with depth, then texture
// coordinates.
constexpr u32 quadStride = 5;
// The GL drawing modes of the sort key's primitive field.
// The quad goes out as its two triangles, the ones its strip makes, in the
// same order and turn: corners 0 1 2, then 2 1 3. Separate triangles, unlike
// strips, can be drawn many quads to one call.
constexpr u32 triangleCorners[6] = {0, 1, 2, 2, 1, 3};
constexpr u32 triangleVertices = 6;

// The rectangle of texture coordinates without a frame: the whole texture,
// corners in the quad's order (v grows downwards).
const TextureImage::FrameRect wholeTextureRect = TextureImage::makeFrameRect(0.0f, 0.0f, 1.0f, 1.0f);

// The quad's two triangles: corners (-hw, -hh), (-hw, hh), (hw, -hh), (hw,
// hh) at depth z, each moved by the transform (x' = a x + c y + tx, y' = b x
// + d y + ty) or left as it is without one, with the rectangle's texture
// coordinates times the scale.
// Inlined into the update, which runs for every drawn sprite every frame.
[[gnu::always_inline]] inline void writeTriangles(f32* out, f32 hw, f32 hh, f32 z, const f32* uv, V2f scale,
                                                  const M23f* transform) {
    const f32 cx[4] = {-hw, -hw, hw, hw};
    const f32 cy[4] = {-hh, hh, -hh, hh};
    f32 x[4], y[4], u[4], v[4];
    if (transform) {
        const f32* t = MathUtils::m23Data(*transform);
        for (u32 j = 0; j < 4; ++j) {
            x[j] = t[0] * cx[j] + t[2] * cy[j] + t[4];
            y[j] = t[1] * cx[j] + t[3] * cy[j] + t[5];
        }
    } else {
        for (u32 j = 0; j < 4; ++j) {
            x[j] = cx[j];
            y[j] = cy[j];
        }
    }
    for (u32 j = 0; j < 4; ++j) {
        u[j] = uv[2 * j] * scale.x;
        v[j] = uv[2 * j + 1] * scale.y;
    }
    for (u32 j : triangleCorners) {
        out[0] = x[j];
        out[1] = y[j];
        out[2] = z;
        out[3] = u[j];
        out[4] = v[j];
        out += quadStride;
    }
}
} // namespace

// ---- SpriteRendererBase -------------------------------------------------------------

void SpriteRendererBase::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    using S = SpriteRendererBase;
    const char* textureHint = "hint='The texture to render'";
    pm.registerProperty(new Property<Def, Symbol>(ValueType::SymbolName, "SpriteRendererBase::Def", "texture",
                                                  textureHint, true, &Def::texture, FixedSymbol("defaultTexture")));
    pm.registerProperty(
        new Property<Def, u32>(ValueType::U32, "SpriteRendererBase::Def", "frame", "", true, &Def::frame, 0u));
    pm.registerProperty(new RwProperty<S, Symbol, &S::texture, &S::setTexture>(
        ValueType::SymbolName, "SpriteRendererBase", "texture", textureHint, true, FixedSymbol("defaultTexture")));
    pm.registerProperty(
        new RwProperty<S, u32, &S::frame, &S::setFrame>(ValueType::U32, "SpriteRendererBase", "frame", "", true, 0u));
    pm.registerProperty(new CallbackProperty<S, &S::autoSize>("SpriteRendererBase", "autoSize", ""));
}

void SpriteRendererBase::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        m_frame = 0;
        m_frameEntry = 0;
        m_texture = nullptr;
        m_size = V2f(0.0f, 0.0f);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
    } else if (stage == 1) {
        const V2f s = size();
        if (s.x * s.x + s.y * s.y < FLT_EPSILON)
            setSize(V2f(1.0f, 1.0f));
        setTransparent(true);
    }
}

void SpriteRendererBase::applySpriteDef(const Def& def) {
    applyRenderDef(def);
    setTexture(def.texture);
    setFrame(def.frame);
}

void SpriteRendererBase::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applySpriteDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void SpriteRendererBase::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->texture = texture();
    d->frame = m_frame;
}

Component::Def* SpriteRendererBase::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SpriteRendererBase::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SpriteRendererBase::setFrame(u32 index) {
    m_frame = index;
    if (!m_texture)
        return;
    const u32 count = m_texture->frameCount();
    if (count == 0) {
        // A texture without frames (a grid of no cells, a key-colour sheet
        // with no sprites) is drawn whole; asking for frame 0 again would
        // never end.
        m_frame = 0;
        m_frameEntry = wholeTexture;
        return;
    }
    if (index >= count) {
        setFrame(0);
        return;
    }
    m_frameEntry = m_texture->frameIndices()[index];
}

Symbol SpriteRendererBase::texture() const { return m_texture ? Symbol(m_texture->name()) : Symbol(); }

void SpriteRendererBase::setTexture(Symbol name) {
    // Textures are filed under fixed names; the lookup must not make a
    // level name permanent.
    applyTexture(TextureManager::instance().get(FixedSymbol::find(name.c_str())));
}

void SpriteRendererBase::applyTexture(Texture* texture) {
    m_texture = texture;
    Renderer2D::setKeyTexture(drawEntry.sortKey, texture ? texture->glName() : 0);
    setFrame(m_frame);
}

void SpriteRendererBase::autoSize() {
    const Camera2D* editor = RenderManager::instance().directorsCamera();
    if (!editor || !m_texture)
        return;
    const V2i pixels = m_texture->framePixelSize(m_frame);
    const V2f perPixel = editor->designPixelSize();
    const V2f fitted(static_cast<f32>(pixels.x) * perPixel.x, static_cast<f32>(pixels.y) * perPixel.y);
    setSize(fitted);
    if (m_ownDef)
        static_cast<Spatial2d::Def*>(m_ownDef)->size = fitted;
}

// ---- SpriteRenderer -----------------------------------------------------------------

void SpriteRenderer::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    using S = SpriteRenderer;
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, "SpriteRenderer::Def", "textureScale", "", true,
                                               &Def::textureScale, V2f(1.0f, 1.0f)));
    pm.registerProperty(new RwProperty<S, V2f, &S::textureScale, &S::setTextureScale>(
        ValueType::Vec2f, "SpriteRenderer", "textureScale", "", true, V2f(1.0f, 1.0f)));
}

void SpriteRenderer::onInitStage(const Component::Def* def, u32 stage) {
    SpriteRendererBase::onInitStage(def, stage);
    if (stage == 0) {
        m_size = V2f(1.0f, 1.0f);
        m_textureScale = V2f(1.0f, 1.0f);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
    } else if (stage == 1) {
        if (m_node) {
            EventManager& events = EventManager::instance();
            Event* depth = events.getNodeEvent(m_node, "depthChanged");
            if (depth && !depth->isConnected(this)) {
                depth->connect<SpriteRenderer, &SpriteRenderer::onDepthChanged>(this);
                events.addListener(this, depth);
            }
        }
        const bool ownMaterialFits = m_material && m_material->name() != FixedSymbol("defaultMaterial") &&
                                     Renderer2D::vertexStride(drawEntry.sortKey) == quadStride;
        if (!ownMaterialFits)
            setMaterial(FixedSymbol("textured"));
    } else if (stage == 2) {
        rebuildQuad();
    }
}

void SpriteRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applySpriteDef(d);
    setTextureScale(d.textureScale);
    if (reinit)
        onInitStage(nullptr, 1);
}

void SpriteRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    SpriteRendererBase::writeDef(def);
    static_cast<Def*>(def)->textureScale = m_textureScale;
}

Component::Def* SpriteRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SpriteRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SpriteRenderer::setSize(const V2f& size) {
    SpriteRendererBase::setSize(size);
    rebuildQuad();
}

void SpriteRenderer::setFrame(u32 index) {
    SpriteRendererBase::setFrame(index);
    updateTexCoords();
}

void SpriteRenderer::setTextureScale(const V2f& scale) {
    m_textureScale = scale;
    updateTexCoords();
}

void SpriteRenderer::onDepthChanged(void* /*payload*/) { rebuildQuad(); }

void SpriteRenderer::rebuildQuad() {
    m_halfWidth = m_size.x / 2.0f;
    m_halfHeight = m_size.y / 2.0f;
    m_depth = Layer::depthOf(this);
}

void SpriteRenderer::updateTexCoords() {
    const TextureManager& textures = TextureManager::instance();
    const bool framed = m_frameEntry >= 0 && static_cast<std::size_t>(m_frameEntry) < textures.frameRectCount();
    m_uvEntry = framed ? m_frameEntry : wholeTexture;
    m_uvScale = m_textureScale;
}

[[gnu::always_inline]] inline const f32* SpriteRenderer::uvRect() const {
    // The table only grows while sprites live; the bound is for a table
    // emptied under a sprite that outlived its textures.
    const TextureManager& textures = TextureManager::instance();
    if (m_uvEntry >= 0 && static_cast<std::size_t>(m_uvEntry) < textures.frameRectCount())
        return textures.frameRect(m_uvEntry).uv.data();
    return wholeTextureRect.uv.data();
}

std::array<f32, 20> SpriteRenderer::vertices() const {
    // Of the six vertices the triangles are written with (corners 0 1 2,
    // then 2 1 3), the first three are the strip's corners 0 1 2 and the
    // sixth is its corner 3.
    f32 triangles[triangleVertices * quadStride];
    writeTriangles(triangles, m_halfWidth, m_halfHeight, m_depth, uvRect(), m_uvScale, nullptr);
    std::array<f32, 20> strip{};
    std::copy(triangles, triangles + 3 * quadStride, strip.begin());
    std::copy(triangles + 5 * quadStride, triangles + 6 * quadStride, strip.begin() + 3 * quadStride);
    return strip;
}

void SpriteRenderer::update(u32 /*phase*/) {
    if (!m_texture)
        return;
    if (!keyHasVertexFormat(quadStride))
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    RenderManager& renderer = RenderManager::instance();
    f32* room = nullptr;
    if (keepsLocalVertices()) {
        noteDraw(renderer.reserveVertices(mask, drawEntry, room, triangleVertices), false);
        writeTriangles(room, m_halfWidth, m_halfHeight, m_depth, uvRect(), m_uvScale, nullptr);
    } else {
        noteDraw(renderer.reserveWorldVertices(mask, drawEntry, room, triangleVertices), true);
        writeTriangles(room, m_halfWidth, m_halfHeight, m_depth, uvRect(), m_uvScale, &drawEntry.transform);
    }
}

} // namespace TUL
