/*
 * Turns a node's grid of points into vertices for the render manager in three ways. The shared
 * base binds the mesh at stage 2 and keeps it as a handle; on each update a renderer fetches it
 * through meshToDraw, checks it, reserves room for an exact number of vertices and fills that
 * room. The number reserved and the number written must agree. Sizes and colours are applied while
 * the vertices are written, so the mesh itself is not changed.
 */
#include "components/rendering/MeshRenderer.h"
#include "core/actions/ActionTargets.h"
#include "graphics/Renderer2D.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/Mesh.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"
#include "resources/Material.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(MeshRenderer)
TUL_REGISTER_COMPONENT(LineMeshRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(TriangleMeshRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(TriangleStripMeshRenderer, UpdatePhase::FrameRender)

namespace {
// GL drawing modes of the sort key's primitive field.

} // namespace

// ---- MeshRenderer ----------------------------------------------------------------------

void MeshRenderer::registerProperties() {}

void MeshRenderer::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        // Derived classes run this stage first and then put their own mode over this one, so their
        // call to the base has to stay ahead of their setKeyField.
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::lineLoop);
        m_mesh = PoolHandle();
    } else if (stage == 1) {
        // A bound material is kept when its vertices are 7 floats long, because writeVertex writes
        // that layout and no other.
        if (!m_material || Renderer2D::vertexStride(drawEntry.sortKey) != stride)
            setMaterial(FixedSymbol("flatVColored"));
    } else if (stage == 2) {
        // The binding is made here and not during update: a Mesh added to the node later is not
        // drawn until stage 2 runs again.
        const u32 meshType = Mesh::s_componentType.id;
        Component* found = m_node ? ComponentManager::findComponent(meshType, m_node->components()) : nullptr;
        m_mesh = found ? found->handle() : PoolHandle();
    }
}

void MeshRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applyRenderDef(*static_cast<const Def*>(def));
    // The call is virtual, so a derived override runs too. Stage 1 checks the material again,
    // since the def may have brought another; the mesh binding belongs to stage 2 and stays.
    if (reinit)
        onInitStage(nullptr, 1);
}

// Def means the Def of the class the line stands in, which is why each derived class repeats this
// method instead of inheriting it.
Component::Def* MeshRenderer::createDef() const { return newDefOf<Def>(this); }

const Component::Def* MeshRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Mesh* MeshRenderer::mesh() const {
    return Actions::liveComponent<Mesh>(m_mesh);
}

// The mask is written on every path, but it is of use only when a mesh comes back. A null result
// means that nothing may be reserved this frame.
Mesh* MeshRenderer::meshToDraw(u32& mask) {
    mask = cameraMask();
    if (mask == 0)
        return nullptr;
    Mesh* bound = mesh();
    if (!bound)
        return nullptr;
    // Stage 1 has already looked at the format, but the material can be set again after it, so the
    // test is repeated for each draw.
    if (!keyHasVertexFormat(stride))
        return nullptr;
    return bound;
}

// Returns the place of the next vertex, so callers chain the calls. There is no bounds check: the
// caller must have reserved 7 floats for each call.
f32* MeshRenderer::writeVertex(f32* out, f32 x, f32 y, f32 z, const color4f& colour) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = colour.r;
    out[4] = colour.g;
    out[5] = colour.b;
    out[6] = colour.a;
    return out + stride;
}

// ---- LineMeshRenderer ------------------------------------------------------------------

void LineMeshRenderer::registerProperties() {}

void LineMeshRenderer::onInitStage(const Component::Def* def, u32 stage) {
    MeshRenderer::onInitStage(def, stage);
    if (stage == 0)
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::lineStrip);
}

void LineMeshRenderer::readDef(const Component::Def* def, bool reinit) { MeshRenderer::readDef(def, reinit); }
Component::Def* LineMeshRenderer::createDef() const { return newDefOf<Def>(this); }
const Component::Def* LineMeshRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void LineMeshRenderer::update(u32 /*phase*/) {
    u32 mask = 0;
    Mesh* source = meshToDraw(mask);
    if (!source || source->points.empty())
        return;
    const u32 count = static_cast<u32>(source->points.size());
    const f32 z = Layer::depthOf(this);
    // The material carries a vertex colour and the mesh points none of their
    // own here: every vertex takes the draw colour, so no float is left as
    // whatever the batch held before.
    const color4f colour = drawEntry.colour;
    f32* room = nullptr;
    // The call points room at the reserved floats, and the loop below must fill exactly count
    // vertices, one for each point.
    noteDraw(RenderManager::instance().reserveVertices(mask, drawEntry, room, count));
    for (const V2f& p : source->points)
        room = writeVertex(room, p.x, p.y, z, colour);
}

// ---- TriangleMeshRenderer --------------------------------------------------------------

void TriangleMeshRenderer::registerProperties() {}

void TriangleMeshRenderer::onInitStage(const Component::Def* def, u32 stage) {
    MeshRenderer::onInitStage(def, stage);
    if (stage == 0)
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
}

void TriangleMeshRenderer::readDef(const Component::Def* def, bool reinit) { MeshRenderer::readDef(def, reinit); }
Component::Def* TriangleMeshRenderer::createDef() const { return newDefOf<Def>(this); }
const Component::Def* TriangleMeshRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void TriangleMeshRenderer::update(u32 /*phase*/) {
    u32 mask = 0;
    Mesh* source = meshToDraw(mask);
    if (!source)
        return;
    const u64 columns = source->dimensions().x;
    const u64 rows = source->dimensions().y;
    // A grid needs two points each way to have a cell; with one column or row the scales below
    // would divide by 0.
    if (columns < 2 || rows < 2)
        return;
    // A point list shorter than the grid (points set apart from the
    // dimensions) has no complete set of cells: nothing is read past it.
    if (source->points.size() < columns * rows)
        return;
    // Two triangles of three vertices for each cell: 3 x 2 points make 2 cells and so 12 vertices.
    const u32 count = static_cast<u32>(6 * (columns - 1) * (rows - 1));
    // The scale spreads the steps between points over the size: with 5 columns and a width of 20,
    // sx is 5, and a point at x = 4 lands at 20.
    const f32 sx = m_size.x / static_cast<f32>(columns - 1);
    const f32 sy = m_size.y / static_cast<f32>(rows - 1);
    const f32 z = Layer::depthOf(this);
    const color4f d = drawEntry.colour;
    const std::vector<V2f>& points = source->points;
    const std::vector<color4f>& colours = source->colours;
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(mask, drawEntry, room, count));
    auto vertex = [&](u64 c, u64 r) {
        // Points are stored row by row: with 3 columns, column 1 of row 1 is point 4. Colours
        // share that index, and a point without one counts as white, which leaves the draw colour
        // as it is.
        const std::size_t i = static_cast<std::size_t>(r * columns + c);
        const color4f p = i < colours.size() ? colours[i] : color4f(1.0f, 1.0f, 1.0f, 1.0f);
        room = writeVertex(room, points[i].x * sx, points[i].y * sy, z,
                           color4f(p.r * d.r, p.g * d.g, p.b * d.b, p.a * d.a));
    };
    for (u64 r = 0; r + 1 < rows; ++r)
        for (u64 c = 0; c + 1 < columns; ++c) {
            // With 3 columns the first cell gives points 0, 1, 3 and then 3, 1, 4. The triangles
            // share the edge from 1 to 3 and run the same way round, which a change of order must
            // keep.
            vertex(c, r);
            vertex(c + 1, r);
            vertex(c, r + 1);
            vertex(c, r + 1);
            vertex(c + 1, r);
            vertex(c + 1, r + 1);
        }
}

// ---- TriangleStripMeshRenderer ---------------------------------------------------------

void TriangleStripMeshRenderer::registerProperties() {}

void TriangleStripMeshRenderer::onInitStage(const Component::Def* def, u32 stage) {
    MeshRenderer::onInitStage(def, stage);
    if (stage == 0) {
        // A strip joins each new vertex to the two before it, so this mode depends on the index
        // order built in update. The batch field is set for this renderer alone of the three.
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::SeparateBatchField, 1);
    }
}

void TriangleStripMeshRenderer::readDef(const Component::Def* def, bool reinit) { MeshRenderer::readDef(def, reinit); }
Component::Def* TriangleStripMeshRenderer::createDef() const { return newDefOf<Def>(this); }
const Component::Def* TriangleStripMeshRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void TriangleStripMeshRenderer::update(u32 /*phase*/) {
    u32 mask = 0;
    Mesh* source = meshToDraw(mask);
    if (!source)
        return;
    const u64 columns = source->dimensions().x;
    const u64 rows = source->dimensions().y;
    const u64 n = columns * rows;
    // A single row or column makes no strip (and would scale by 1 / 0).
    if (n <= 2 || columns < 2 || rows < 2)
        return;
    if (source->points.size() < n)
        return;
    // The mesh holds at most 2^24 points, so both counts fit 32 bits; an
    // indexed draw past vertex 65535 of its batch is refused (and logged)
    // by the render manager.
    const u64 indexCount = (rows - 1) * 2 * columns;
    const f32 sx = m_size.x / static_cast<f32>(columns - 1);
    const f32 sy = m_size.y / static_cast<f32>(rows - 1);
    const f32 z = Layer::depthOf(this);
    f32* vertices = nullptr;
    u16* indices = nullptr;
    i32 first = 0;
    const u32 drawIndex = RenderManager::instance().reserveIndexedVertices(
        mask, drawEntry, vertices, static_cast<u32>(n), indices, static_cast<u32>(indexCount), first);
    // This return comes before noteDraw, so a refused draw is not noted and neither buffer is
    // touched.
    if (drawIndex == RenderManager::refusedDraw || !vertices || !indices)
        return;
    noteDraw(drawIndex);
    i64 v = 0;
    // Even rows run forwards and odd rows backwards. With 3 columns and 3 rows the indices are 0 3
    // 1 4 2 5, then 5 8 4 7 3 6, each plus first. The break leaves v on the last point, so the
    // next row starts by repeating it; the repeated 5 makes only triangles without area, and the
    // strip turns without a stray one.
    for (u64 r = 0; r + 1 < rows; ++r)
        for (u64 j = 0; j < 2 * columns; ++j) {
            *indices++ = static_cast<u16>(first + v);
            if (j + 1 == 2 * columns)
                break;
            // An even j steps to the same column of the next row. An odd j goes back up and one
            // column on: with 3 columns by 1 - 3 = -2 in an even row, or by -4 in an odd one,
            // which moves left.
            if (j % 2 == 0)
                v += static_cast<i64>(columns);
            else if (r % 2 == 0)
                v += 1 - static_cast<i64>(columns);
            else
                v -= static_cast<i64>(columns) + 1;
        }
    const color4f colour = drawEntry.colour;
    // Vertices go out in storage order, so point k becomes vertex first + k, which the indices
    // above count on.
    for (u64 k = 0; k < n; ++k) {
        const V2f& p = source->points[static_cast<std::size_t>(k)];
        vertices = writeVertex(vertices, p.x * sx, p.y * sy, z, colour);
    }
}

} // namespace TUL
