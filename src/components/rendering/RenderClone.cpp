#include "components/rendering/RenderClone.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(RenderClone, UpdatePhase::FrameAnimation | UpdatePhase::FrameRenderLate)

namespace {
enum Warning : u32 { noOriginal = 1, noNode = 2, noRenderer = 4, otherBatch = 8 };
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
