/*
 * Turns measured impacts into damage for the own node. A collision event component reports a hit
 * through a node event, and onCollision() builds a Damage record from it and sends that on.
 * Binding is spread over the init stages: a source name set early is only stored, and stage 3
 * passes it to the setter again to connect. The player's grabber, bound one stage later, serves
 * only to tell whether the hit came from what the player holds, which is announced ahead of the
 * damage.
 */
#include "Kestrane/environment/CollisionDamage.h"

#include <vector>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/HazardSupport.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/CollisionEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CollisionDamage, UpdatePhase::None)

void CollisionDamage::registerProperties() {
    const PropertyRegistrar<Def> defs{"CollisionDamage::Def"};
    defs.field<f32>(ValueType::F32, "amount", "", &Def::amount, 1.0f);
    defs.field<f32>(ValueType::F32, "impactHealthFactor", "", &Def::impactHealthFactor, -1.0f);
    defs.field<f32>(ValueType::F32, "angularImpulse", "step=0.33 min=0 max=100", &Def::angularImpulse, 1.0f);
    defs.field<f32>(ValueType::F32, "linearImpulseFactor", "step=0.33 min=0 max=100", &Def::linearImpulseFactor,
                    2.0f);
    defs.field<f32>(ValueType::F32, "recoverDuration", "step=0.33 min=0 max=100", &Def::recoverDuration, 1.0f);
    defs.field<Symbol>(ValueType::ObjectName, "collisionEventComponent", "", &Def::collisionEventComponent, Symbol());

    using C = CollisionDamage;
    const PropertyRegistrar<C> live{"CollisionDamage"};
    live.field<f32>(ValueType::F32, "amount", "", &C::amount, 1.0f);
    live.field<f32>(ValueType::F32, "impactHealthFactor", "", &C::impactHealthFactor, -1.0f);
    live.field<f32>(ValueType::F32, "angularImpulse", "step=0.33 min=0 max=100", &C::angularImpulse, 1.0f);
    live.field<f32>(ValueType::F32, "linearImpulseFactor", "step=0.33 min=0 max=100", &C::linearImpulseFactor, 2.0f);
    live.field<f32>(ValueType::F32, "recoverDuration", "step=0.33 min=0 max=100", &C::recoverDuration, 1.0f);
    // Uses the setter, so a name changed at run time also connects to that component's event.
    live.rw<Symbol, &C::collisionEventComponent, &C::setCollisionEventComponent>(
        ValueType::ObjectName, "collisionEventComponent", "", Symbol());
}

void CollisionDamage::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_collisionEvent = PoolHandle();
        m_playerGrabber = PoolHandle();
        m_reportedMissing = false;
    } else if (stage == 3) {
        // The name may have arrived through readDef() before stage 2, when the setter could only
        // store it. Passing it in again makes the connection.
        setCollisionEventComponent(m_collisionEventComponent);
    } else if (stage == 4) {
        // The lookup happens once, at this stage. Without a player or a Grabber the handle stays
        // as stage 0 left it.
        if (Node* player = currentPlayerNode())
            if (Grabber* grabber = player->getComponent<Grabber>()) m_playerGrabber = grabber->handle();
    }
}

void CollisionDamage::release() {
    m_collisionEvent = PoolHandle();
    m_playerGrabber = PoolHandle();
    Component::release();
}

void CollisionDamage::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    amount = def->amount;
    impactHealthFactor = def->impactHealthFactor;
    angularImpulse = def->angularImpulse;
    linearImpulseFactor = def->linearImpulseFactor;
    recoverDuration = def->recoverDuration;
    setCollisionEventComponent(def->collisionEventComponent);
    if (reinit) onInitStage(nullptr, 1);
}

void CollisionDamage::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->amount = amount;
    def->impactHealthFactor = impactHealthFactor;
    def->angularImpulse = angularImpulse;
    def->linearImpulseFactor = linearImpulseFactor;
    def->recoverDuration = recoverDuration;
    def->collisionEventComponent = m_collisionEventComponent;
}

Component::Def* CollisionDamage::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CollisionDamage::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

CollisionEvent* CollisionDamage::collisionEvent() const { return Actions::liveComponent<CollisionEvent>(m_collisionEvent); }

Grabber* CollisionDamage::playerGrabber() const { return Actions::liveComponent<Grabber>(m_playerGrabber); }

// Finds the source, remembers its handle and connects to the event it names. When the search
// fails, the last handle and the existing connections stay as they were.
void CollisionDamage::setCollisionEventComponent(Symbol name) {
    m_collisionEventComponent = name;
    if (m_initStage < 2 || !m_node) return;
    const u32 typeId = CollisionEvent::s_componentType.id;
    CollisionEvent* source = nullptr;
    if (typeId != ComponentType::noId) {
        // An empty name takes the first collision event found, while a given name must match.
        if (name.empty()) {
            std::vector<Component*> found;
            m_node->getComponents(found, static_cast<u16>(typeId), true, false, true);
            if (!found.empty()) source = static_cast<CollisionEvent*>(found.front());
        } else {
            source = static_cast<CollisionEvent*>(
                m_node->findComponent(static_cast<u16>(typeId), true, name, false, false));
        }
    }
    if (!source) {
        // The flag is cleared only at stage 0, so several failing names in a row log a single
        // error.
        if (!m_reportedMissing) {
            m_reportedMissing = true;
            TUL_LOG_ERROR("CollisionDamage on '%s': no collision event component '%s', no impact will hurt it",
                          m_node->fullName().c_str(), name.c_str());
        }
        return;
    }
    m_collisionEvent = source->handle();
    // A source without an event name is still remembered as the bound one, but there is nothing to
    // listen to.
    if (source->event.empty()) return;
    EventManager& events = EventManager::instance();
    Event* record = events.getNodeEvent(m_node, source->event.c_str());
    // Two sources may use the same event name and then share one record. A second connection to it
    // would deal the damage twice for one hit.
    if (!record || record->isConnected(this)) return;
    record->connect(this, [](void* self, void* payload) {
        // The payload is cast unchecked, so whatever sends this event on the node must pass a
        // CollisionImpact or null.
        if (payload) static_cast<CollisionDamage*>(self)->onCollision(*static_cast<const CollisionImpact*>(payload));
    });
    events.addListener(this, record);
}

void CollisionDamage::onCollision(const CollisionImpact& impact) {
    if (!m_node) return;
    Damage record;
    // With amount 2, factor 0.1 and strength 30 the damage is 2 * 3 = 6. A factor of 0 or below,
    // such as the default -1, gives 2 whatever the strength.
    record.amount = amount * (impactHealthFactor > 0.0f ? impactHealthFactor * impact.strength : 1.0f);
    record.type = Damage::Kinetic;
    // The length carries the strength of the push: the normal (0, 1) with factor 2 becomes (0, 2).
    record.direction = V2f(impact.normal.x * linearImpulseFactor, impact.normal.y * linearImpulseFactor);
    record.angularImpulse = angularImpulse;
    record.recoverDuration = recoverDuration;

    // The creature test looks at the root, since this component may sit on a child node.
    Node* victim = m_node->root();
    if (Hazards::isVulnerableCreature(victim)) {
        Node* held = Hazards::heldNodeOf(playerGrabber());
        Node* other = impact.other ? impact.other->getNode() : nullptr;
        // Comparing the roots makes a hit with any part of the held object count, not just with
        // the node that is gripped.
        if (held && other && held->root() == other->root()) Hazards::announcePlayerDealtDamage(other, record);
    }
    // The record lives on the stack, so a listener must copy what it needs beyond this call.
    EventManager::instance().send(m_node, "damage", &record);
}

} // namespace TulvarGames
