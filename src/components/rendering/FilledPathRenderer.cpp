/*
 * Turns the outlines of paths into convex pieces and submits each piece to RenderManager as a
 * triangle fan. A rebuild and the drawing are joined by one flag: the rebuild fills `polygons` and
 * leaves `arraysDirty` set, and a later update makes the vertex arrays from them before it
 * submits. The paths have to be bound in an earlier init stage than the one that decomposes them.
 * A fill of a single path has a second way out, taken at most once while the level loads: its
 * triangles go into a soup, and from then on its own update submits nothing.
 */
#include "components/rendering/FilledPathRenderer.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/Path.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(MultiPathRenderer)
TUL_REGISTER_COMPONENT(FilledPathRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(FilledMultiPathRenderer, UpdatePhase::FrameRender)

namespace {

// Fills hand over position-only vertices.
constexpr u32 fillStride = 3;
// Layers above this are drawn in screen space or by the editor; their
// fills never bake.
constexpr Layer::Value lastBakedLayer = 38;

} // namespace

// ---- Pieces ---------------------------------------------------------------------------

void FillPieces::clear() {
    polygons.clear();
    polygonCount = 0;
    vertexArrays.clear();
    // Set even though there is nothing to build, so that arrays of the old pieces can't pass for
    // current ones.
    arraysDirty = true;
}

// The depth is stored in every vertex, so a node that changes depth needs new arrays; this is why
// "depthChanged" leads to the same rebuild as "pathChanged".
void FillPieces::buildArrays(f32 z) {
    vertexArrays.resize(polygons.size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const ConvexDecomposition::Polygon& polygon = polygons[i];
        std::vector<f32>& array = vertexArrays[i];
        // A negative count becomes an empty array here; cast directly, -1 would turn into a huge
        // size. A piece with 4 corners gives 4 * 3 = 12 floats.
        const std::size_t count = polygon.count > 0 ? static_cast<std::size_t>(polygon.count) : 0;
        array.resize(count * fillStride);
        for (std::size_t v = 0; v < count; ++v) {
            array[v * fillStride + 0] = polygon.x[v];
            array[v * fillStride + 1] = polygon.y[v];
            array[v * fillStride + 2] = z;
        }
    }
    arraysDirty = false;
}

// ---- MultiPathRenderer ----------------------------------------------------------------

void MultiPathRenderer::registerProperties() {}

void MultiPathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        m_paths.clear();
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PathRenderer::lineLoop);
    } else if (stage == 1) {
        // Path geometry has three floats per vertex, so a material whose key states another stride
        // can't draw it and is replaced by "flat", as is a missing one.
        if (!m_material || Renderer2D::vertexStride(drawEntry.sortKey) != fillStride)
            setMaterial(FixedSymbol("flat"));
    } else if (stage == 2) {
        m_paths.clear();
        const u32 pathType = Path::s_componentType.id;
        // Without a node or a registered Path type the list stays empty, and a fill then ends up
        // with no pieces.
        if (!m_node || pathType == ComponentType::noId)
            return;
        std::vector<Component*> found;
        m_node->getComponents(found, static_cast<u16>(pathType), true, false, true);
        // Handles are kept instead of pointers: they are looked up again at each rebuild, where
        // one that no longer yields a path is skipped.
        for (const Component* path : found)
            m_paths.push_back(path->handle());
    }
}

void MultiPathRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applyRenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void MultiPathRenderer::writeDef(Component::Def* def) const { RenderBase2D::writeDef(def); }

Component::Def* MultiPathRenderer::createDef() const {
    auto* def = new Def();
    // writeDef is virtual, so a subclass that writes fields of a larger Def has to override
    // createDef too; otherwise its writeDef would write past the end of this Def.
    writeDef(def);
    return def;
}

const Component::Def* MultiPathRenderer::defaultDef() const {
    // Made on the first call and shared by all later ones; callers must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- FilledPathRenderer ---------------------------------------------------------------

void FilledPathRenderer::registerProperties() {}

void FilledPathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PathRenderer::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, triangleFan);
        m_pieces.clear();
        m_soupNode = PoolHandle();
        m_baked = false;
    } else if (stage == 4) {
        // Has to come before the bake, which reads both the pieces and the visibility that this
        // call settles.
        rebuildPolygons();
        joinNodeEvent<FilledPathRenderer, &FilledPathRenderer::onGeometryChanged>(this, m_node, "depthChanged");
        joinNodeEvent<FilledPathRenderer, &FilledPathRenderer::onGeometryChanged>(this, m_node, "pathChanged");
        const i32 loadState = SceneState::loadState();
        // The range test relies on the order of the SceneState values: whatever lies between
        // Loading and Starting counts as loading. A fill initialised outside that range draws
        // itself.
        if (loadState >= SceneState::Loading && loadState <= SceneState::Starting)
            bakeIntoSoup();
    }
}

void FilledPathRenderer::onGeometryChanged(void* /*payload*/) { rebuildPolygons(); }

void FilledPathRenderer::rebuildPolygons() {
    m_pieces.clear();
    if (Path* bound = path())
        m_pieces.polygonCount = static_cast<i32>(bound->decomposeConvex(m_pieces.polygons, maxPolygons));
    if (m_pieces.polygonCount <= 0) {
        // The path may have kept a list it could not decompose.
        m_pieces.polygons.clear();
        // Covers a missing path as well as one without pieces, since clear() has left the count at
        // 0.
        m_visible = false;
    }
    m_pieces.arraysDirty = true;
}

Node* FilledPathRenderer::soupNode() const { return Node::get(m_soupNode); }

void FilledPathRenderer::bakeIntoSoup() {
    Node* node = m_node;
    if (m_baked || !node || !RenderManager::instance().renderToSoup())
        return;
    if (node->layer() > lastBakedLayer || node->blendable() || !m_visible)
        return;
    // A fill switched off (its node is inactive in the level) would show
    // through the soup, and switching it on later could not take it back.
    if (!isActive())
        return;
    // Asked for only after every test above has passed, so a fill that can't bake never requests a
    // soup.
    TriangleSoupRenderer* soup = TriangleSoupRenderer::soupFor(node);
    if (!soup || !soup->getNode())
        return;
    Node* soupHolder = soup->getNode();
    const f32 z = Layer::depthOf(this);
    const color4f colour = drawEntry.colour;
    for (const ConvexDecomposition::Polygon& polygon : m_pieces.polygons) {
        // Fewer than three corners make no triangle. The test also keeps a negative count away
        // from the cast below.
        if (polygon.count < 3)
            continue;
        std::vector<V2f> inSoup(static_cast<std::size_t>(polygon.count));
        for (std::size_t v = 0; v < inSoup.size(); ++v) {
            const V2f local(polygon.x[v], polygon.y[v]);
            // A renderer that ignores its node's transform draws its points
            // as world positions.
            const V2f world = m_useNodeTransform ? node->localToWorld(local) : local;
            inSoup[v] = soupHolder->worldToLocal(world);
        }
        // Cuts the fan into triangles that share corner 0: five corners give (0,1,2), (0,2,3) and
        // (0,3,4). Writing i + 2 < size instead of i < size - 2 avoids unsigned wrap-around for
        // small sizes.
        for (std::size_t i = 0; i + 2 < inSoup.size(); ++i)
            soup->addTriangle(inSoup[0], inSoup[i + 1], inSoup[i + 2], colour, z);
    }
    m_baked = true;
    m_soupNode = soupHolder->handle();
    // The whole node goes off only if it has no children, at most two components and is not the
    // soup's own node. In the other cases just this component is switched off, so that the rest of
    // the node, possibly the soup itself, keeps working.
    if (node == soupHolder || node->components().size() > 2 || !node->children().empty())
        applyActive(false);
    else
        node->setActive(false);
}

void FilledPathRenderer::update(u32 /*phase*/) {
    if (m_baked)
        return;
    // Built here and not in the rebuild, so several geometry events between two frames cost one
    // build.
    if (m_pieces.arraysDirty)
        m_pieces.buildArrays(Layer::depthOf(this));
    if (!keyHasVertexFormat(fillStride))
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    RenderManager& render = RenderManager::instance();
    // The count handed over is in vertices, not floats: 15 floats are 5 vertices.
    for (const std::vector<f32>& array : m_pieces.vertexArrays)
        render.addVertices(mask, drawEntry, array.data(), static_cast<u32>(array.size() / fillStride));
}

// ---- FilledMultiPathRenderer ------------------------------------------------------------

void FilledMultiPathRenderer::registerProperties() {}

void FilledMultiPathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    MultiPathRenderer::onInitStage(def, stage);
    if (stage == 0) {
        // Must follow the base call, whose stage 0 writes line loops into the same key field.
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PathRenderer::triangleFan);
        m_pieces.clear();
    } else if (stage == 3) {
        // Stage 2 of the base has collected the paths by now; any earlier, the loop over them
        // would find none.
        rebuildPolygons();
        joinNodeEvent<FilledMultiPathRenderer, &FilledMultiPathRenderer::onGeometryChanged>(this, m_node, "depthChanged");
        joinNodeEvent<FilledMultiPathRenderer, &FilledMultiPathRenderer::onGeometryChanged>(this, m_node, "pathChanged");
    }
}

void FilledMultiPathRenderer::onGeometryChanged(void* /*payload*/) { rebuildPolygons(); }

void FilledMultiPathRenderer::rebuildPolygons() {
    m_pieces.clear();
    // The limit of 64 is passed anew for each path, so the total may exceed it. Paths with 3 and 5
    // pieces leave a count of 8.
    for (PoolHandle handle : m_paths)
        if (Path* path = Path::fromHandle(handle))
            m_pieces.polygonCount += path->decomposeConvexPoints(m_pieces.polygons, static_cast<i32>(FilledPathRenderer::maxPolygons));
    m_pieces.arraysDirty = true;
    if (m_pieces.polygonCount <= 0)
        m_visible = false;
}

void FilledMultiPathRenderer::update(u32 /*phase*/) {
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    // Comes after the camera test, so a fill that no camera draws keeps its flag and builds its
    // arrays once one does.
    if (m_pieces.arraysDirty)
        m_pieces.buildArrays(Layer::depthOf(this));
    if (!keyHasVertexFormat(fillStride))
        return;
    RenderManager& render = RenderManager::instance();
    for (const std::vector<f32>& array : m_pieces.vertexArrays)
        if (!array.empty())
            render.addVertices(mask, drawEntry, array.data(), static_cast<u32>(array.size() / fillStride));
}

} // namespace TUL
