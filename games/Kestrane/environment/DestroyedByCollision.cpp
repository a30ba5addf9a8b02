/*
 * Breaks its node when a post-solve contact is strong enough for the other body's mass. Stage 2
 * connects onPostSolve to the node's "onPostSolveCollision" event, and each contact is then
 * measured on its own, with nothing added up between contacts. The first one that passes may send
 * a stun to the other node, then disconnects the handler and marks the node for deletion.
 */
#include "Kestrane/environment/DestroyedByCollision.h"

#include <box2d/box2d.h>
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/ContactInfo.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(DestroyedByCollision, UpdatePhase::None)

void DestroyedByCollision::registerProperties() {
    const PropertyRegistrar<Def> defs{"DestroyedByCollision::Def"};
    defs.field<f32>(ValueType::F32, "collisionStrength", "", &Def::collisionStrength, 1500.0f);
    defs.field<bool>(ValueType::Bool, "stunOnDestruction", "", &Def::stunOnDestruction, false);

    using C = DestroyedByCollision;
    const PropertyRegistrar<C> live{"DestroyedByCollision"};
    live.field<f32>(ValueType::F32, "collisionStrength", "", &C::collisionStrength, 1500.0f);
    live.field<bool>(ValueType::Bool, "stunOnDestruction", "", &C::stunOnDestruction, false);
}

void DestroyedByCollision::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 2 || !m_node) return;
    Box2dBody* body = m_node->getComponent<Box2dBody>();
    // The switch is only checked, not turned on, so it has to be set on the body before stage 2.
    if (!body || !body->usePostSolveEvent()) {
        TUL_LOG_ERROR("DestroyedByCollision on '%s' needs a Box2dBody with usePostSolveEvent on: nothing breaks it",
                      m_node->fullName().c_str());
        return;
    }
    EventManager& events = EventManager::instance();
    Event* record = events.getNodeEvent(m_node, "onPostSolveCollision");
    // Running stage 2 again must not connect a second handler, or one contact would be handled
    // twice.
    if (!record || record->isConnected(this)) return;
    record->connect(this, [](void* self, void* payload) {
        if (payload) static_cast<DestroyedByCollision*>(self)->onPostSolve(*static_cast<const ContactInfo*>(payload));
    });
    events.addListener(this, record);
}

void DestroyedByCollision::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    collisionStrength = def->collisionStrength;
    stunOnDestruction = def->stunOnDestruction;
    // Stage 1 only reaches the base class here, so a reinit changes the two values and leaves the
    // connection alone.
    if (reinit) onInitStage(nullptr, 1);
}

void DestroyedByCollision::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->collisionStrength = collisionStrength;
    def->stunOnDestruction = stunOnDestruction;
}

Component::Def* DestroyedByCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DestroyedByCollision::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void DestroyedByCollision::onPostSolve(const ContactInfo& contact) {
    // A solve without contact points has no valid first impulse to read.
    if (!m_node || !contact.impulse || contact.impulse->count == 0) return;
    Box2dBody* other = contact.otherBody;
    if (!other || !other->b2body()) return;
    // Only the first contact point counts; the impulse at a second point is neither added nor
    // compared.
    const f32 impulse = contact.impulse->normalImpulses[0];
    // Box2D reports a mass of 0 for static bodies, so the division below needs its own case for
    // them.
    const f32 mass = other->b2body()->GetMass();
    // A body without mass gives way to nothing: any push of it is a hit of
    // unbounded strength, a zero push none.
    const bool strongEnough = mass > 0.0f ? impulse / mass >= collisionStrength : impulse > 0.0f;
    // At a collisionStrength of 1500, an impulse of 3000 from a body of mass 2 gives exactly 1500
    // and breaks the node, while the same impulse from mass 3 gives 1000 and does not.
    if (!strongEnough) return;

    Node* otherNode = other->getNode();
    // A missing Health, node or contact only drops the stun; the destruction below goes ahead
    // regardless.
    if (stunOnDestruction && otherNode && Health::s_componentType.id != ComponentType::noId &&
        ComponentManager::findComponent(Health::s_componentType.id, otherNode->components()) && contact.contact) {
        b2WorldManifold manifold;
        contact.contact->GetWorldManifold(&manifold);
        // Copied into a local whose address is the payload, so receivers can use it only during
        // the send.
        V2f normal(manifold.normal.x, manifold.normal.y);
        EventManager::instance().send(otherNode, "stunByEnvironment", &normal);
    }
    // The node may live on for a while after being marked, and further contacts in that time would
    // otherwise stun and mark again.
    if (Event* record = EventManager::instance().getNodeEvent(m_node, "onPostSolveCollision")) record->disconnect(this);
    m_node->markForDeletion(true);
}

} // namespace TulvarGames
