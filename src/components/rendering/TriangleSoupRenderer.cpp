#include "components/rendering/TriangleSoupRenderer.h"
#include "graphics/Renderer2D.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TriangleSoupRenderer, UpdatePhase::FrameRender)

namespace {
} // namespace

void TriangleSoupRenderer::registerProperties() {
    // The index is the render manager's, valid for one level only: never
    // written into a level file.
    const PropertyRegistrar<Def> defs{"TriangleSoupRenderer::Def"};
    defs.field<u32>(ValueType::U32, "faceId", "visible=false", &Def::faceId, notUploaded, false);
    const PropertyRegistrar<TriangleSoupRenderer> live{"TriangleSoupRenderer"};
    live.field<u32>(ValueType::U32, "faceId", "visible=false", &TriangleSoupRenderer::faceId, notUploaded, false);
}

void TriangleSoupRenderer::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        m_vertices.clear();
        faceId = notUploaded;
        m_soupCenter = V2f(0.0f, 0.0f);
    } else if (stage == 1) {
        // The static flag first: setting the material creates the batch of
        // the key's format, which must be the static one.
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::StaticField, 1);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
        setMaterial(FixedSymbol("flatVColored"));
    }
}

void TriangleSoupRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    faceId = d.faceId;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TriangleSoupRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    static_cast<Def*>(def)->faceId = faceId;
}

Component::Def* TriangleSoupRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TriangleSoupRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

TriangleSoupRenderer* TriangleSoupRenderer::soupFor(Node* node) {
    const u32 soupType = s_componentType.id;
    if (!node || soupType == ComponentType::noId)
        return nullptr;
    const Layer::Value layer = node->layer();
    Node* holder = node->findSoupRoot(layer);
    if (!holder) {
        char name[256] = {};
        std::snprintf(name, sizeof name, "soupNode_%i", static_cast<int>(layer));
        holder = Node::find(Symbol(name));
        if (!holder) {
            // A root of no scope: level files are written per scope, so
            // this node never reaches one.
            holder = NodeUtils::createNode(name, Symbol());
            if (!holder)
                return nullptr;
            holder->initialize(nullptr);
            holder->setLayer(layer);
        }
    }
    Component* found = ComponentManager::findComponent(soupType, holder->components());
    if (found)
        return static_cast<TriangleSoupRenderer*>(found);
    auto* soup = static_cast<TriangleSoupRenderer*>(NodeUtils::addComponent(holder, soupType));
    if (soup)
        soup->setNoSave(true);
    return soup;
}

void TriangleSoupRenderer::addVertex(const V2f& position, const color4f& colour, f32 z) {
    m_vertices.insert(m_vertices.end(), {position.x, position.y, z, colour.r, colour.g, colour.b, colour.a});
    if (colour.a < 1.0f)
        setTransparent(true);
}

void TriangleSoupRenderer::addTriangle(const V2f& a, const V2f& b, const V2f& c, const color4f& colour, f32 z) {
    addVertex(a, colour, z);
    addVertex(b, colour, z);
    addVertex(c, colour, z);
}

void TriangleSoupRenderer::configure() {
    if (m_vertices.empty())
        return;
    // The render manager copies the key's floats per vertex: a material
    // of another format would have it read past the list or in the wrong
    // layout.
    if (!keyHasVertexFormat(floatsPerVertex))
        return;
    faceId = RenderManager::instance().addVertices(0, drawEntry, m_vertices.data(), vertexCount());
    V2f low(FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX);
    for (std::size_t i = 0; i + 1 < m_vertices.size(); i += floatsPerVertex) {
        low = V2f(std::min(low.x, m_vertices[i]), std::min(low.y, m_vertices[i + 1]));
        high = V2f(std::max(high.x, m_vertices[i]), std::max(high.y, m_vertices[i + 1]));
    }
    const V2f extent = high - low;
    // The centre first: the size change has the node measure its bounds
    // around it.
    m_soupCenter = V2f(low.x + extent.x / 2.0f, low.y + extent.y / 2.0f);
    setSize(extent);
    if (m_node)
        EventManager::instance().send(m_node, "soupConfigured", nullptr);
}

void TriangleSoupRenderer::update(u32 /*phase*/) {
    if (faceId == notUploaded)
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    RenderManager::instance().submit(mask, QueuedDraw(faceId, drawEntry));
}

} // namespace TUL
