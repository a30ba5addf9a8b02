#include "components/rendering/RenderClone.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(RenderClone, UpdatePhase::FrameAnimation | UpdatePhase::FrameRenderLate)

namespace {
enum Warning : u32 { noOriginal = 1, noNode = 2, noRenderer = 4, otherBatch = 8 };

// to x from^-1: what takes points placed by `from` to where `to` places
// them. False when `from` flattens the plane (no such transform).
bool relativeTransform(const M23f& to, const M23f& from, M23f& out) {
    const f32* f = MathUtils::m23Data(from);
    const f32 det = f[0] * f[3] - f[2] * f[1];
    if (det == 0.0f || !std::isfinite(det))
        return false;
    // The inverse of from: linear part and translation.
    const f32 ia = f[3] / det, ib = -f[1] / det, ic = -f[2] / det, id = f[0] / det;
    const f32 itx = -(ia * f[4] + ic * f[5]), ity = -(ib * f[4] + id * f[5]);
    const f32* t = MathUtils::m23Data(to);
    out = MathUtils::m23(t[0] * ia + t[2] * ib, t[1] * ia + t[3] * ib, t[0] * ic + t[2] * id, t[1] * ic + t[3] * id,
                         t[0] * itx + t[2] * ity + t[4], t[1] * itx + t[3] * ity + t[5]);
    return true;
}
} // namespace

void RenderClone::registerProperties() {
    const PropertyRegistrar<Def> defs{"RenderClone::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "original", "", &Def::original, Symbol());
    const PropertyRegistrar<RenderClone> live{"RenderClone"};
    live.field<Symbol>(ValueType::ObjectName, "original", "", &RenderClone::original, Symbol());
}

void RenderClone::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        // The render base's reset: a reused slot keeps nothing of its
        // former owner.
        RenderBase2D::onInitStage(def, stage);
        original = Symbol();
        m_sourceNode = PoolHandle();
        m_source = PoolHandle();
        m_warned = 0;
        return;
    }
    Component::onInitStage(def, stage);
    if (stage == 3)
        findSource();
}

void RenderClone::warnOnce(u32 kind, const char* what) {
    if (m_warned & kind)
        return;
    m_warned |= kind;
    TUL_LOG("RenderClone on '%s': %s '%s'; nothing is drawn", m_node ? m_node->fullName().c_str() : "", what,
            original.c_str());
}

void RenderClone::findSource() {
    m_sourceNode = PoolHandle();
    m_source = PoolHandle();
    if (original.empty()) {
        warnOnce(noOriginal, "no original is named");
        return;
    }
    Node* node = Node::find(original);
    if (!node) {
        warnOnce(noNode, "no node is named");
        return;
    }
    auto* renderer = static_cast<RenderBase2D*>(
        node->findComponent(static_cast<u16>(RenderBase2D::s_componentType.id), true, Symbol(), false, false));
    if (!renderer || renderer == this) {
        warnOnce(noRenderer, "no render component on the node");
        return;
    }
    m_sourceNode = node->handle();
    m_source = renderer->handle();
    // The clone draws the source's vertices under its own transform: they
    // must stay in the source's own space.
    renderer->keepLocalVertices();
    // The source's draw record, but the clone's own colour, layer and
    // transform: it shows the source's vertices where its own node is.
    const color4f colour = drawEntry.colour;
    drawEntry = renderer->drawEntry;
    drawEntry.colour = colour;
    refreshRenderTransform();
}

RenderBase2D* RenderClone::source() const {
    if (!Node::get(m_sourceNode))
        return nullptr;
    auto* renderer = static_cast<RenderBase2D*>(ComponentManager::getComponent(m_source));
    if (!renderer || renderer->state() == 0 || renderer->handle() != m_source)
        return nullptr;
    return renderer;
}

void RenderClone::update(u32 phase) {
    if (phase == UpdatePhase::FrameAnimation) {
        if (RenderBase2D* renderer = source())
            renderer->forgetLastDraw();
        return;
    }
    queueSourceDraw();
}

void RenderClone::queueSourceDraw() {
    RenderBase2D* renderer = source();
    if (!renderer)
        return;
    const u32 drawIndex = renderer->lastDrawIndex();
    if (drawIndex == noDraw)
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    // The draw index names vertices of the source's batch: the clone must
    // read that batch in the same format.
    const RenderQueueEntry& own = renderer->drawEntry;
    if ((own.sortKey & Renderer2D::batchKeyMask) != (drawEntry.sortKey & Renderer2D::batchKeyMask)) {
        warnOnce(otherBatch, "its material's vertex format differs from the source's on");
        return;
    }
    QueuedDraw draw(drawIndex, drawEntry);
    if (renderer->lastDrawInWorld()) {
        // Queued before the source was asked to keep its vertices local
        // (both began in this frame): its vertices carry its transform,
        // which the clone's replaces.
        if (!relativeTransform(drawEntry.transform, own.transform, draw.transform))
            return;
    }
    // The range the source drew this frame, and its hooks while it lives.
    draw.firstIndex = own.firstIndex;
    draw.indexCount = own.indexCount;
    draw.instanceCount = own.instanceCount;
    draw.owner = own.owner;
    RenderManager::instance().submit(mask, draw);
}

void RenderClone::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    original = d.original;
    if (reinit)
        onInitStage(nullptr, 1);
}

void RenderClone::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    static_cast<Def*>(def)->original = original;
}

Component::Def* RenderClone::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RenderClone::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
