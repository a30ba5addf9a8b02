/*
 * Steers the bodies of nodes inside a trigger toward this component's own node by overwriting
 * their velocity on each update. The trigger is configured by name, but update reaches it through
 * a pool handle that setTrigger resolves on the own node. Calls made before initialisation stage 2
 * only store the name, and stage 2 then binds it. Def and the live component carry the same four
 * settings, which readDef and writeDef copy between them.
 */
#include "components/box2d/Box2dMagnetTriggered.h"

#include <algorithm>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Box2dMagnetTriggered, UpdatePhase::FixedMotion)

void Box2dMagnetTriggered::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dMagnetTriggered::Def"};
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 1.0f);
    defs.field<f32>(ValueType::F32, "maxSpeed", "", &Def::maxSpeed, 130.0f);
    defs.field<bool>(ValueType::Bool, "massIndependent", "", &Def::massIndependent, false);
    defs.field<Symbol>(ValueType::SymbolName, "trigger", "", &Def::trigger, Symbol());

    using T = Box2dMagnetTriggered;
    const PropertyRegistrar<T> live{"Box2dMagnetTriggered"};
    live.field<f32>(ValueType::F32, "acceleration", "", &T::acceleration, 1.0f);
    live.field<f32>(ValueType::F32, "maxSpeed", "", &T::maxSpeed, 130.0f);
    live.field<bool>(ValueType::Bool, "massIndependent", "", &T::massIndependent, false);
    live.rw<Symbol, &T::trigger, &T::setTrigger>(ValueType::SymbolName, "trigger", "", Symbol());
}

void Box2dMagnetTriggered::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // These values repeat the defaults in registerProperties and in the header's initialisers, so
    // a changed default has to be changed in all of them.
    if (stage == 0) {
        acceleration = 1.0f;
        maxSpeed = 130.0f;
        massIndependent = false;
        m_triggerName = Symbol();
        m_trigger = PoolHandle();
    } else if (stage == 2) {
        setTrigger(m_triggerName);
    }
}

void Box2dMagnetTriggered::release() {
    m_trigger = PoolHandle();
    Component::release();
}

void Box2dMagnetTriggered::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    acceleration = def->acceleration;
    maxSpeed = def->maxSpeed;
    massIndependent = def->massIndependent;
    // Goes through the setter, not the field, so that a component already at stage 2 rebinds to
    // the new name at once.
    setTrigger(def->trigger);
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dMagnetTriggered::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->acceleration = acceleration;
    def->maxSpeed = maxSpeed;
    def->massIndependent = massIndependent;
    def->trigger = m_triggerName;
}

Component::Def* Box2dMagnetTriggered::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dMagnetTriggered::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Box2dMagnetTriggered::setTrigger(Symbol name) {
    m_triggerName = name;
    if (m_initStage < 2) return;
    Component* found =
        m_node ? m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), false, name, true, false)
               : nullptr;
    // A lookup that finds nothing stores an empty handle, so the previous trigger does not stay
    // bound under the new name.
    m_trigger = found ? found->handle() : PoolHandle();
}

Trigger* Box2dMagnetTriggered::boundTrigger() const {
    return Actions::liveComponent<Trigger>(m_trigger);
}

void Box2dMagnetTriggered::update(u32 /*phase*/) {
    Trigger* trigger = boundTrigger();
    if (!trigger || !m_node) return;
    const V2f centre = m_node->worldPosition();
    for (PoolHandle handle : trigger->nodesInside()) {
        Node* inside = Node::get(handle);
        Box2dBody* pulled = inside ? inside->getComponent<Box2dBody>() : nullptr;
        if (!pulled) continue;
        // With the magnet at (3, 4) and the body at (0, 0) the difference is (3, 4), its length 5
        // and the direction (0.6, 0.8).
        V2f direction = centre - pulled->position();
        const f32 squared = direction.x * direction.x + direction.y * direction.y;
        // A body exactly at the centre has no direction to normalise; the zero vector stays and
        // its velocity becomes zero.
        if (squared != 0.0f) {
            const f32 length = std::sqrt(squared);
            direction = V2f(direction.x / length, direction.y / length);
        }
        // Only the magnitude of the old velocity counts: a body leaving at 9 with acceleration 1
        // comes back at 10. One already faster than maxSpeed is slowed to it.
        const f32 speed = std::min(maxSpeed, pulled->velocityLength() + acceleration);
        pulled->setVelocity(direction * speed);
    }
}

} // namespace TUL
