/*
 * Draws a panel as nine textured slices whose corners keep their size while the edges and centre
 * stretch. The init stages and readDef set the fields, and a dirty flag records that the stored
 * vertices are out of date. update() rebuilds them when the flag is set and a camera sees the
 * node, then submits the array. rebuild() settles the panel's size first, because the slice
 * rectangles depend on it, and writeSlice() turns each rectangle into six vertices centred on the
 * node's origin.
 */
#include "components/rendering/Bezel.h"
#include "graphics/Renderer2D.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Rect2f.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "resources/Material.h"
#include "resources/TextureManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Bezel, UpdatePhase::FrameRender)

namespace {
// The GL drawing mode of the sort key's primitive field.
} // namespace

void Bezel::registerProperties() {
    using B = Bezel;
    const PropertyRegistrar<Def> defs{"Bezel::Def"};
    const PropertyRegistrar<B> props{"Bezel"};
    // These defaults repeat the initial values in the header and in stage 0; all of them have to
    // agree.
    const V2f margin(20.0f, 20.0f), zero(0.0f, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "textureMargin", "", &Def::textureMargin, margin);
    defs.field<V2f>(ValueType::Vec2f, "padding", "", &Def::padding, zero);
    defs.field<bool>(ValueType::Bool, "autosize", "", &Def::autosize, false);
    props.field<V2f>(ValueType::Vec2f, "textureMargin", "", &B::textureMargin, margin);
    props.field<V2f>(ValueType::Vec2f, "padding", "", &B::padding, zero);
    props.field<bool>(ValueType::Bool, "autosize", "", &B::autosize, false);
    // The fields above are written directly and leave the dirty flag alone, so this callback is
    // what makes such a change show.
    PropertyManager::instance().registerProperty(new CallbackProperty<B, &B::setDirty>("Bezel", "setDirty", ""));
}

void Bezel::onInitStage(const Component::Def* def, u32 stage) {
    SpriteRendererBase::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
        m_dirty = true;
        textureMargin = V2f(20.0f, 20.0f);
        padding = V2f(0.0f, 0.0f);
        autosize = false;
    } else if (stage == 1) {
        if (m_node) {
            EventManager& events = EventManager::instance();
            Event* depth = events.getNodeEvent(m_node, "depthChanged");
            // readDef with reinit runs stage 1 again; without this test one depth change could
            // reach the handler more than once.
            if (depth && !depth->isConnected(this)) {
                depth->connect<Bezel, &Bezel::onDepthChanged>(this);
                events.addListener(this, depth);
            }
        }
        const bool ownMaterialFits = m_material && m_material->name() != FixedSymbol("defaultMaterial") &&
                                     Renderer2D::vertexStride(drawEntry.sortKey) == floatsPerVertex;
        if (!ownMaterialFits)
            setMaterial(FixedSymbol("textured"));
    }
}

// The layer depth is stored as z in every vertex, so a new depth needs new vertices.
void Bezel::onDepthChanged(void* /*payload*/) { setDirty(); }

void Bezel::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applySpriteDef(d);
    textureMargin = d.textureMargin;
    padding = d.padding;
    autosize = d.autosize;
    // Stage 0 is not repeated, since it would put the defaults back over the values just read.
    if (reinit)
        onInitStage(nullptr, 1);
}

void Bezel::writeDef(Component::Def* def) const {
    if (!def)
        return;
    SpriteRendererBase::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->textureMargin = textureMargin;
    d->padding = padding;
    d->autosize = autosize;
}

Component::Def* Bezel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Bezel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

V2f Bezel::accumulatedScale() const {
    V2f scale(1.0f, 1.0f);
    for (const Node* node = m_node; node; node = node->parent())
        scale = V2f(scale.x * node->scale().x, scale.y * node->scale().y);
    return scale;
}

bool Bezel::rebuild() {
    if (!m_node || !m_texture)
        return false;
    // Corners and content are measured in this node's units. The scale's
    // size only: under a mirroring ancestor the corners still sit at the
    // panel's edges rather than outside them.
    const V2f accumulated = accumulatedScale();
    const V2f perUnit(std::fabs(accumulated.x), std::fabs(accumulated.y));
    // Dividing cancels the scale on screen: a margin of 20 under a scale of 2 gives 10 node units,
    // drawn 20 wide again.
    const f32 cx = textureMargin.x / perUnit.x, cy = textureMargin.y / perUnit.y;
    // Negating the whole test refuses a NaN scale too; isfinite catches a scale so small that the
    // division overflows.
    if (!(perUnit.x > 0.0f && perUnit.y > 0.0f && std::isfinite(cx) && std::isfinite(cy)))
        return false;

    if (autosize) {
        // The node's world box holds the bezel's own rectangle too: compared
        // in world units with a size in node units it would grow the panel
        // under every scaled ancestor, and again at every rebuild.
        const Rect2f& bounds = m_node->getWorldBounds();
        const V2f content(bounds.width() / perUnit.x, bounds.height() / perUnit.y);
        const V2f current = size();
        // Compares squared diagonals: content 300 x 100 against a size of 200 x 100 is 100000 >
        // 50000, and with padding 10 the panel becomes 320 x 120. The test is strict because the
        // world box then holds the enlarged panel itself, and an equal size must not add the
        // padding again.
        if (content.x * content.x + content.y * content.y > current.x * current.x + current.y * current.y)
            setSize(V2f(content.x + 2.0f * padding.x, content.y + 2.0f * padding.y));
    }

    // Read only now, since autosize may just have changed the size.
    const f32 W = m_size.x, H = m_size.y;
    const f32 mx = textureMargin.x, my = textureMargin.y;
    const f32 tw = static_cast<f32>(m_texture->width()), th = static_cast<f32>(m_texture->height());
    // With a texture 100 wide, margin 20, a panel 200 wide and scale 2, the columns take pixels
    // 0-20, 20-80 and 80-100 and fill 0-10, 10-190 and 190-200.
    const struct {
        V4f pixels;
        f32 x, y, w, h;
    } slices[sliceCount] = {
        {V4f(0.0f, 0.0f, mx, my), 0.0f, 0.0f, cx, cy},
        {V4f(mx, 0.0f, tw - 2.0f * mx, my), cx, 0.0f, W - 2.0f * cx, cy},
        {V4f(tw - mx, 0.0f, mx, my), W - cx, 0.0f, cx, cy},
        {V4f(0.0f, my, mx, th - 2.0f * my), 0.0f, cy, cx, H - 2.0f * cy},
        {V4f(mx, my, tw - 2.0f * mx, th - 2.0f * my), cx, cy, W - 2.0f * cx, H - 2.0f * cy},
        {V4f(tw - mx, my, mx, th - 2.0f * my), W - cx, cy, cx, H - 2.0f * cy},
        {V4f(0.0f, th - my, mx, my), 0.0f, H - cy, cx, cy},
        {V4f(mx, th - my, tw - 2.0f * mx, my), cx, H - cy, W - 2.0f * cx, cy},
        {V4f(tw - mx, th - my, mx, my), W - cx, H - cy, cx, cy},
    };
    for (u32 i = 0; i < sliceCount; ++i)
        writeSlice(i, slices[i].pixels, slices[i].x, slices[i].y, slices[i].w, slices[i].h);
    // Cleared last, so the early returns above leave the bezel dirty and a later update tries
    // again.
    m_dirty = false;
    return true;
}

void Bezel::writeSlice(u32 i, const V4f& pixels, f32 x, f32 y, f32 w, f32 h) {
    // The corners of the current frame (the whole texture without frames):
    // 0 left-bottom, 1 left-top, 2 right-bottom, 3 right-top.
    TextureImage::FrameRect frame = TextureImage::makeFrameRect(0.0f, 0.0f, 1.0f, 1.0f);
    const TextureManager& textures = TextureManager::instance();
    if (m_frameEntry >= 0 && static_cast<std::size_t>(m_frameEntry) < textures.frameRectCount())
        frame = textures.frameRect(m_frameEntry);
    const f32 tw = static_cast<f32>(m_texture->width()), th = static_cast<f32>(m_texture->height());
    const f32 fw = tw * (frame.u(2) - frame.u(1));
    const f32 fh = th * (frame.v(2) - frame.v(1));
    const f32 rx = pixels.x, ry = pixels.y, rw = pixels.z, rh = pixels.w;
    V2f t[4];
    // For a whole texture 100 wide, the middle column (rx 20, rw 60) gets u = 0.2 on its left and
    // 0.8 on its right.
    for (int k = 0; k < 4; ++k)
        t[k] = V2f((frame.u(k) * rw + rx) / fw, (frame.v(k) * rh + ry) / fh);

    const f32 W = m_size.x, H = m_size.y;
    // Moves the origin from the panel's corner to its centre: with W = 200, a slice at x = 190 of
    // width 10 spans 90 to 100.
    const f32 x0 = x - W / 2.0f, x1 = x + w - W / 2.0f;
    const f32 y0 = y - H / 2.0f, y1 = y + h - H / 2.0f;
    const f32 z = Layer::depthOf(this);
    const struct {
        f32 x, y;
        int corner;
    } corners[6] = {{x0, y0, 1}, {x1, y0, 3}, {x0, y1, 0}, {x0, y1, 0}, {x1, y0, 3}, {x1, y1, 2}};
    // A slice takes 30 floats, so slice 8 fills 240 to 269, the end of the array.
    f32* out = m_vertices + static_cast<std::size_t>(i) * 6 * floatsPerVertex;
    for (const auto& c : corners) {
        out[0] = c.x;
        out[1] = c.y;
        out[2] = z;
        out[3] = t[c.corner].x;
        out[4] = t[c.corner].y;
        out += floatsPerVertex;
    }
}

void Bezel::update(u32 /*phase*/) {
    if (!m_texture)
        return;
    if (!keyHasVertexFormat(floatsPerVertex))
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    // Comes after the camera test, so an unseen panel puts off its rebuild.
    if (m_dirty && !rebuild())
        return;
    noteDraw(RenderManager::instance().addVertices(mask, drawEntry, m_vertices, vertexCount));
}

} // namespace TUL
