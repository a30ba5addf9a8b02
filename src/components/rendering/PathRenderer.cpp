/*
 * Turns the points of a bound Path into vertices on every drawing update, with one renderer class
 * for each way of joining them. Setup runs in stages: stage 0 puts a primitive into the sort key,
 * stage 1 settles the material and stage 2 looks up the path. An update then fetches the path,
 * works out a vertex count, reserves that much room in the render manager's batch and fills it
 * through a VertexWriter. The sort key links these steps: it travels to the reservation inside
 * drawEntry and gives the writer its layout, so it must be final before either uses it.
 */
#include "components/rendering/PathRenderer.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/Path.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(PathRenderer)
TUL_REGISTER_COMPONENT(OutlinePathRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(LinesPathRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(TrianglePathRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(TriangleFanPathRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(TrishapePathRenderer, UpdatePhase::FrameRender)

// ---- Vertex layout ------------------------------------------------------------------

VertexWriter::VertexWriter(u64 sortKey)
    : stride(Renderer2D::vertexStride(sortKey)),
      texcoords(Renderer2D::keyField(sortKey, Renderer2D::TexcoordField) != 0),
      colours(Renderer2D::keyField(sortKey, Renderer2D::ColourField) != 0) {}

// The number of floats written depends on the two flags: 3 for position and depth, 2 more for
// texture coordinates, 4 more for the colour. A format with colour but no texture coordinates thus
// takes 3 + 4 = 7. Callers must pass the returned pointer to the next call, and must not write
// more vertices than they reserved.
f32* VertexWriter::put(f32* out, const V2f& p, f32 z, const color4f& colour) const {
    *out++ = p.x;
    *out++ = p.y;
    *out++ = z;
    if (texcoords) {
        *out++ = 0.0f;
        *out++ = 0.0f;
    }
    if (colours) {
        *out++ = colour.r;
        *out++ = colour.g;
        *out++ = colour.b;
        *out++ = colour.a;
    }
    return out;
}

// ---- PathRenderer ---------------------------------------------------------------------

void PathRenderer::registerProperties() {}

// Subclasses call this first and then write their own primitive at stage 0, so the line loop set
// here is only the starting value. Swapping that order would leave them all drawing loops.
void PathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        m_path = PoolHandle();
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, lineLoop);
    } else if (stage == 1) {
        applyMaterialRule();
    } else if (stage == 2) {
        m_path = PoolHandle();
        // The id is compared with noId at full width, before the cast to 16 bits, so that no
        // search is made for a type without an id. If nothing is found, m_path keeps the null
        // handle set just above.
        const u32 pathType = Path::s_componentType.id;
        if (m_node && pathType != ComponentType::noId)
            if (Component* found = m_node->findComponent(static_cast<u16>(pathType), true, name(), false, false))
                m_path = found->handle();
    }
}

// Judges the material by the vertex stride in the sort key, not by its name. A missing material
// also ends up as "flat". What counts as acceptable comes from the virtual keepsVertexStride, so a
// subclass can widen the rule without replacing this method.
void PathRenderer::applyMaterialRule() {
    if (!m_material || !keepsVertexStride(Renderer2D::vertexStride(drawEntry.sortKey)))
        setMaterial(FixedSymbol("flat"));
}

// Reinitialising repeats stage 1 only: the def may have brought in another material, which has to
// pass the stride rule again. The path binding belongs to stage 2 and stays as it was.
void PathRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applyRenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void PathRenderer::writeDef(Component::Def* def) const { RenderBase2D::writeDef(def); }

// The caller receives a newly allocated def. writeDef is virtual, so a subclass whose Def has
// extra fields must override this method too; otherwise its writeDef would write past the smaller
// Def allocated here.
Component::Def* PathRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// Built on the first call and shared by all later ones, so callers must not delete it.
const Component::Def* PathRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Path* PathRenderer::path() const { return Path::fromHandle(m_path); }

// ---- Outline --------------------------------------------------------------------------

void OutlinePathRenderer::registerProperties() {}

void OutlinePathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PathRenderer::onInitStage(def, stage);
    if (stage == 0)
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, lineLoop);
}

// The path's closed flag can change between frames, so the primitive is chosen anew here and
// overrides the one from stage 0. A line loop joins the last point to the first by itself, which
// is why n vertices are enough in both cases.
void OutlinePathRenderer::update(u32 /*phase*/) {
    if (!m_visible)
        return;
    const Path* bound = path();
    if (!bound)
        return;
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, bound->closed ? lineLoop : lineStrip);
    const u32 n = static_cast<u32>(bound->points.size());
    const VertexWriter writer(drawEntry.sortKey);
    const f32 z = Layer::depthOf(this);
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(RenderManager::allCameras, drawEntry, room, n));
    for (u32 i = 0; i < n; ++i)
        room = writer.put(room, bound->points[i], z, drawEntry.colour);
}

// ---- Lines ----------------------------------------------------------------------------

void LinesPathRenderer::registerProperties() {}

void LinesPathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PathRenderer::onInitStage(def, stage);
    if (stage == 0)
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, lines);
}

void LinesPathRenderer::update(u32 /*phase*/) {
    if (!m_visible)
        return;
    const Path* bound = path();
    // The empty test must come before the count: n is unsigned, and n - 1 would wrap round to a
    // huge number for an empty path.
    if (!bound || bound->points.empty())
        return;
    const V2fArray& points = bound->points;
    const u32 n = static_cast<u32>(points.size());
    // Each of the n - 1 segments takes four dashes of two vertices, and a closed path adds one
    // more pair. Three points give 8 * 2 = 16 vertices when open and 18 when closed. The loops
    // below must write exactly this many.
    const u32 count = 8 * (n - 1) + (bound->closed ? 2 : 0);
    if (count == 0)
        return;
    const VertexWriter writer(drawEntry.sortKey);
    const f32 z = Layer::depthOf(this);
    const color4f colour = drawEntry.colour;
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(RenderManager::allCameras, drawEntry, room, count));
    for (u32 j = 0; j + 1 < n; ++j) {
        const V2f a = points[j];
        const V2f b = points[j + 1];
        // From (0, 0) to (8, 0) the step is (2, 0), giving dashes 0 to 2, 2 to 4, 4 to 6 and 6 to
        // 8. The last one is built back from b, so it ends exactly on the point without rounding
        // error.
        const V2f d = (b - a) * 0.25f;
        // Four dashes, each a quarter of the segment, meeting end to end.
        const V2f ends[8] = {a, a + d, a + d, a + 2.0f * d, a + 2.0f * d, a + 3.0f * d, b - d, b};
        for (const V2f& p : ends)
            room = writer.put(room, p, z, colour);
    }
    // The closing segment is a single undivided line, matching the two extra vertices in the
    // count.
    if (bound->closed) {
        room = writer.put(room, points[n - 1], z, colour);
        room = writer.put(room, points[0], z, colour);
    }
}

// ---- Triangles ------------------------------------------------------------------------

void TrianglePathRenderer::registerProperties() {}

void TrianglePathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PathRenderer::onInitStage(def, stage);
    if (stage == 0)
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, triangles);
}

void TrianglePathRenderer::update(u32 /*phase*/) {
    const Path* bound = path();
    if (!bound)
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    // The integer division drops points that don't complete a triangle: 7 points give 6 vertices,
    // and fewer than 3 give none.
    const u32 count = 3 * (static_cast<u32>(bound->points.size()) / 3);
    if (count <= 2)
        return;
    const VertexWriter writer(drawEntry.sortKey);
    const f32 z = Layer::depthOf(this);
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(mask, drawEntry, room, count));
    for (u32 i = 0; i < count; ++i)
        room = writer.put(room, bound->points[i], z, drawEntry.colour);
}

// ---- Fan ------------------------------------------------------------------------------

void TriangleFanPathRenderer::registerProperties() {
    const PropertyRegistrar<Def> defs{"TriangleFanPathRenderer::Def"};
    defs.field<bool>(ValueType::Bool, "flat", "", &Def::flat, true);
    const PropertyRegistrar<TriangleFanPathRenderer> live{"TriangleFanPathRenderer"};
    live.field<bool>(ValueType::Bool, "flat", "", &TriangleFanPathRenderer::flat, true);
}

void TriangleFanPathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PathRenderer::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, triangleFan);
        flat = true;
    }
}

// Applies the render fields itself instead of calling the base readDef, so that stage 1 runs once,
// after flat has been copied.
void TriangleFanPathRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    flat = d.flat;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TriangleFanPathRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    PathRenderer::writeDef(def);
    static_cast<Def*>(def)->flat = flat;
}

Component::Def* TriangleFanPathRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TriangleFanPathRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The points go out unchanged, and n of them make n - 2 triangles that share the first point. The
// outline is filled correctly only if every part of it can be seen from that point, as in a convex
// shape.
void TriangleFanPathRenderer::update(u32 /*phase*/) {
    const Path* bound = path();
    if (!bound)
        return;
    const u32 mask = cameraMask();
    const u32 n = static_cast<u32>(bound->points.size());
    if (mask == 0 || n <= 2)
        return;
    const VertexWriter writer(drawEntry.sortKey);
    const f32 z = Layer::depthOf(this);
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(mask, drawEntry, room, n));
    for (u32 i = 0; i < n; ++i)
        room = writer.put(room, bound->points[i], z, drawEntry.colour);
}

// ---- Trishape -------------------------------------------------------------------------

void TrishapePathRenderer::registerProperties() {}

void TrishapePathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PathRenderer::onInitStage(def, stage);
    if (stage == 0)
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, triangles);
}

// Each point starts one triangle, so n points need 3 * n vertices. The modulo joins the last point
// to the first whether or not the path is marked closed.
void TrishapePathRenderer::update(u32 /*phase*/) {
    const Path* bound = path();
    if (!bound)
        return;
    const u32 mask = cameraMask();
    const u32 n = static_cast<u32>(bound->points.size());
    if (mask == 0 || n <= 1)
        return;
    const VertexWriter writer(drawEntry.sortKey);
    const f32 z = Layer::depthOf(this);
    const color4f c = drawEntry.colour;
    const V2f origin(0.0f, 0.0f);
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(mask, drawEntry, room, 3 * n));
    for (u32 k = 0; k < n; ++k) {
        // Full, half and third brightness in turn, so neighbouring
        // triangles stand apart.
        const f32 l = static_cast<f32>(k % 3 + 1);
        // Only the colour channels are divided; alpha stays whole, so the bands differ in
        // brightness and not in opacity. With a position-only format the writer leaves this colour
        // out.
        const color4f band(c.r / l, c.g / l, c.b / l, c.a);
        room = writer.put(room, bound->points[k], z, band);
        room = writer.put(room, bound->points[(k + 1) % n], z, band);
        room = writer.put(room, origin, z, band);
    }
}

} // namespace TUL
