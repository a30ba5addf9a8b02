/*
 * Places textured quads along the segments of a path and hands them to the render manager as
 * triangles. The vertices are kept between updates and built again when the path reports a change,
 * when they are marked dirty or when the vertex stride differs from the one they were built for. A
 * rebuild first counts the quads, sizes the array exactly and then fills it, so both passes must
 * reach the same count for each segment. Spacing, size and texture offset are read during a
 * rebuild and take effect with the next one.
 */
#include "components/rendering/DecoratedPathRenderer.h"

#include <cmath>
#include <random>
#include "componentsystem/ComponentManager.h"
#include "components/motion/Path.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "resources/Material.h"
#include "resources/TextureManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(DecoratedPathRenderer, UpdatePhase::FrameRender)

namespace {
// Position and texture coordinates.
constexpr u32 texturedStride = 5;
// Two triangles per quad, with the two shared corners written twice.
constexpr u32 verticesPerDecoration = 6;
// Shorter segments, such as those between repeated points, are left out: dividing by their length
// would give no usable direction.
constexpr f32 shortestSegment = 1.1920929e-7f;
} // namespace

void DecoratedPathRenderer::registerProperties() {
    using D = DecoratedPathRenderer;
    const PropertyRegistrar<Def> defs{"DecoratedPathRenderer::Def"};
    defs.field<V2f>(ValueType::Vec2f, "segmentsize", "", &Def::segmentsize, V2f(5.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "density", "", &Def::density, 1.5f);
    defs.field<f32>(ValueType::F32, "textureOffset", "", &Def::textureOffset, 0.0f);
    defs.field<Symbol>(ValueType::SymbolName, "texture", "", &Def::texture, FixedSymbol("defaultTexture"));
    const PropertyRegistrar<D> live{"DecoratedPathRenderer"};
    live.field<V2f>(ValueType::Vec2f, "segmentsize", "", &D::segmentsize, V2f(5.0f, 5.0f));
    live.field<f32>(ValueType::F32, "density", "", &D::density, 1.5f);
    live.field<f32>(ValueType::F32, "textureOffset", "", &D::textureOffset, 0.0f);
    // Goes through the setter because the texture also has to be entered in the sort key; the
    // three plain fields above have no such second place.
    live.rw<Symbol, &D::texture, &D::setTexture>(ValueType::SymbolName, "texture", "", FixedSymbol("defaultTexture"));
}

void DecoratedPathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PathRenderer::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, triangles);
        segmentsize = V2f(5.0f, 5.0f);
        density = 1.5f;
        textureOffset = 0.0f;
        m_vertexCount = 0;
        m_builtStride = 0;
        m_texture = nullptr;
        // Makes the first update build the vertices even if no "pathChanged" event has arrived.
        m_dirty = true;
        m_limitReported = false;
    } else if (stage == 2 && m_node) {
        EventManager& events = EventManager::instance();
        Event* changed = events.getNodeEvent(m_node, "pathChanged");
        // Stage 2 may run again, and the test keeps it from connecting the handler twice.
        if (changed && !changed->isConnected(this)) {
            changed->connect<DecoratedPathRenderer, &DecoratedPathRenderer::onPathChanged>(this);
            events.addListener(this, changed);
        }
    }
}

// A material stays only if it is not the default one and its vertices have room for texture
// coordinates; otherwise "textured" replaces it.
void DecoratedPathRenderer::applyMaterialRule() {
    const bool ownFits = m_material && m_material->name() != FixedSymbol("defaultMaterial") &&
                         Renderer2D::vertexStride(drawEntry.sortKey) == texturedStride;
    if (!ownFits)
        setMaterial(FixedSymbol("textured"));
}

void DecoratedPathRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    segmentsize = d.segmentsize;
    density = d.density;
    textureOffset = d.textureOffset;
    setTexture(d.texture);
    if (reinit)
        onInitStage(nullptr, 1);
}

void DecoratedPathRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    PathRenderer::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->segmentsize = segmentsize;
    d->density = density;
    d->textureOffset = textureOffset;
    // The name of the texture actually held, which is empty when there is none, rather than the
    // name last asked for.
    d->texture = texture();
}

Component::Def* DecoratedPathRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DecoratedPathRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Symbol DecoratedPathRenderer::texture() const { return m_texture ? Symbol(m_texture->name()) : Symbol(); }

void DecoratedPathRenderer::setTexture(Symbol name) {
    // Textures are filed under fixed names; the lookup must not make a
    // level name permanent.
    applyTexture(TextureManager::instance().get(FixedSymbol::find(name.c_str())));
}

void DecoratedPathRenderer::applyTexture(Texture* texture) {
    m_texture = texture;
    Renderer2D::setKeyTexture(drawEntry.sortKey, texture ? texture->glName() : 0);
}

// Rebuilds at once instead of setting m_dirty, so the vertices match the path before the next
// update.
void DecoratedPathRenderer::onPathChanged(void* /*payload*/) { rebuildDecorations(); }

void DecoratedPathRenderer::rebuildDecorations() {
    const VertexWriter format(drawEntry.sortKey);
    m_builtStride = format.stride;
    m_dirty = false;
    // Emptied before the early returns below, so each of them leaves nothing to draw. m_dirty is
    // already false by then, so a path that yields nothing is not tried again on every update.
    m_vertexCount = 0;
    m_vertices.clear();
    const Path* bound = path();
    const u32 n = bound ? static_cast<u32>(bound->points.size()) : 0;
    if (n < 2)
        return;
    const V2fArray& points = bound->points;
    // A closed path has one more segment, from the last point back to the first: four points give
    // four segments when closed and three when open. The modulo in `ends` matters only for that
    // closing segment.
    const u32 segments = bound->closed ? n : n - 1;
    auto ends = [&](u32 s, V2f& a, V2f& b) {
        a = points[s];
        b = points[(s + 1) % n];
    };
    // Zero, negative and NaN spacings would make the count infinite or
    // undefined: they decorate nothing.
    const bool spaced = density > 0.0f;
    // Counted in f64, so that a huge or infinite sum can still be compared with the limit before
    // it is narrowed to u32. Each segment is rounded down by itself: a length of 5 at density 1.5
    // gives 3 quads, or 18 vertices.
    f64 decorations = 0.0;
    for (u32 s = 0; s < segments && spaced; ++s) {
        V2f a, b;
        ends(s, a, b);
        const f32 length = glm::length(b - a);
        if (length >= shortestSegment)
            decorations += std::floor(static_cast<f64>(length / density));
    }
    if (!(decorations >= 1.0))
        return;
    // A tiny positive spacing (1e-6 on a path of 100 units) would ask for
    // gigabytes: such a rebuild builds nothing, and says so once until a
    // rebuild fits again.
    const f64 wanted = decorations * verticesPerDecoration;
    if (wanted > static_cast<f64>(maxVertices)) {
        if (!m_limitReported)
            TUL_LOG_ERROR("DecoratedPathRenderer on '%s': density %g asks for %.0f vertices, more than %u; "
                          "none are drawn",
                          m_node ? m_node->fullName().c_str() : "", static_cast<f64>(density), wanted, maxVertices);
        m_limitReported = true;
        return;
    }
    m_limitReported = false;
    // The limit test above guarantees that the value fits.
    m_vertexCount = static_cast<u32>(wanted);
    m_vertices.resize(static_cast<std::size_t>(m_vertexCount) * format.stride);

    // The generator is the renderer's own: the same slot gives the same
    // decorations, and nobody else's random numbers move.
    std::mt19937 random(m_node ? m_node->handle().index() : 0u);
    // Yields 0 to 1 with both ends included. The standard fixes the number sequence of
    // std::mt19937, so a given seed repeats the same values.
    auto draw = [&random] {
        return static_cast<f32>(static_cast<f64>(random()) / static_cast<f64>(std::mt19937::max()));
    };
    const f32 z = Layer::depthOf(this);
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    f32* out = m_vertices.data();
    // The writer returns the position after the vertex, so the coordinates are patched by stepping
    // back one stride and over the three position floats. A format without texture coordinates is
    // left as written.
    auto put = [&](const V2f& p, f32 u, f32 v) {
        out = format.put(out, p, z, white);
        if (format.texcoords) {
            // The writer leaves the texture coordinates at zero; they sit
            // right after the position.
            f32* uv = out - format.stride + 3;
            uv[0] = u;
            uv[1] = v;
        }
    };
    for (u32 s = 0; s < segments; ++s) {
        V2f a, b;
        ends(s, a, b);
        const f32 length = glm::length(b - a);
        // Drawn for every segment, decorated or not, so a segment's jitter
        // does not depend on its neighbours' lengths.
        const f32 s1 = draw() * 0.2f + 0.8f;
        // Both factors hold for the whole segment: s1 shortens the quads to 0.8 to 1.0 of their
        // length, s2 scales their height by 0.85 to 1.15.
        const f32 s2 = draw() * 0.3f + 0.85f;
        if (length < shortestSegment)
            continue;
        // The same f32 division as in the counting pass. A larger count here would write past the
        // end of m_vertices.
        const u32 count = static_cast<u32>(std::floor(length / density));
        const V2f d = (b - a) / length;
        // The size is applied per world axis, not along and across the segment. With a size of (4,
        // 2) and no jitter, a segment along x gives along (4, 0) and across (0, 2), while one
        // along y gives along (0, 2) and across (-4, 0).
        const V2f along = s1 * V2f(segmentsize.x * d.x, segmentsize.y * d.y);
        const V2f across = s2 * V2f(-segmentsize.x * d.y, segmentsize.y * d.x);
        for (u32 j = 0; j < count; ++j) {
            const f32 s3 = draw() * 0.4f + 0.6f;
            // The jitter only pulls a quad back towards a: with density 1.5, j = 2 and s3 = 0.8 it
            // sits at 2.4 instead of 3. The first quad of a segment is always exactly at a, and no
            // base point passes b.
            const V2f base = a + d * (s3 * density * static_cast<f32>(j));
            const f32 outer = textureOffset;
            // The edge on the path gets the higher v and the far edge the lower one; textureOffset
            // moves both equally, so the quad still spans one texture height.
            const f32 inner = 1.0f + textureOffset;
            put(base, 0.0f, inner);
            put(base + across, 0.0f, outer);
            put(base + across + along, 1.0f, outer);
            put(base, 0.0f, inner);
            put(base + across + along, 1.0f, outer);
            put(base + along, 1.0f, inner);
        }
    }
}

void DecoratedPathRenderer::update(u32 /*phase*/) {
    // Vertices built for another format (the material changed since) are
    // generated again before they are handed over.
    if (m_dirty || Renderer2D::vertexStride(drawEntry.sortKey) != m_builtStride)
        rebuildDecorations();
    if (m_vertexCount == 0)
        return;
    if (!keyHasVertexFormat(m_builtStride))
        return;
    // Tested after the rebuild, so the vertices are kept current even while no camera takes them.
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    noteDraw(RenderManager::instance().addVertices(mask, drawEntry, m_vertices.data(), m_vertexCount));
}

} // namespace TUL
