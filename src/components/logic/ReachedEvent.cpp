/*
 * Watches the distance between its node and a target on each update and sends a node event when
 * the target comes within range. m_reached is the latch between updates: it is set after a send
 * and cleared once the target is out of range or gone. setTarget supplies the node handle that
 * update follows.
 */
#include "components/logic/ReachedEvent.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ReachedEvent, UpdatePhase::FrameLogic)

void ReachedEvent::registerProperties() {
    const PropertyRegistrar<Def> defs{"ReachedEvent::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<f32>(ValueType::F32, "distance", "", &Def::distance, 3.0f);
    defs.field<Symbol>(ValueType::ObjectName, "target", "", &Def::target, Symbol());

    const PropertyRegistrar<ReachedEvent> own{"ReachedEvent"};
    own.field<Symbol>(ValueType::SymbolName, "event", "", &ReachedEvent::event, Symbol());
    own.field<f32>(ValueType::F32, "distance", "", &ReachedEvent::distance, 3.0f);
    // The target needs its setter, since storing the name alone would leave the old node handle in
    // use.
    own.rw<Symbol, &ReachedEvent::target, &ReachedEvent::setTarget>(ValueType::ObjectName, "target", "", Symbol());
}

void ReachedEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_targetNode = PoolHandle();
    else if (stage == 1)
        m_reached = false;
    else if (stage == 3)
        setTarget(m_target);
}

void ReachedEvent::setTarget(Symbol path) {
    m_target = path;
    if (initStage() <= 2)
        return;
    Node* node = Node::findNode(path);
    m_targetNode = node ? node->handle() : PoolHandle();
}

Node* ReachedEvent::targetNode() const { return Node::get(m_targetNode); }

void ReachedEvent::update(u32 /*phase*/) {
    Node* target = targetNode();
    if (!target || !m_node) {
        // Without this, a new target already in range would send nothing.
        m_reached = false;
        return;
    }
    const V2f a = target->pivotWorldPosition();
    const V2f b = m_node->pivotWorldPosition();
    const f32 dx = a.x - b.x;
    const f32 dy = a.y - b.y;
    const f32 d = std::sqrt(dx * dx + dy * dy);
    // At distance 3 a target exactly 3 away is out of range and clears the latch, while one at 2.9
    // is in. The negated form also treats a NaN distance as out of range.
    if (!(distance > d)) {
        m_reached = false;
        return;
    }
    // An empty event leaves the latch unset, so naming one while the target is in range sends it
    // at the next update.
    if (m_reached || event.empty())
        return;
    if (Event* record = EventManager::instance().getNodeEvent(m_node, event.c_str()))
        record->send(this);
    m_reached = true;
}

void ReachedEvent::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    event = def.event;
    distance = def.distance;
    setTarget(def.target);
    if (reinit)
        onInitStage(nullptr, 1);
}

void ReachedEvent::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.event = event;
    def.distance = distance;
    def.target = m_target;
}

Component::Def* ReachedEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ReachedEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
